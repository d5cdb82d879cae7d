#pragma once

#include "Arguments.h"
#include "Options.h"
#include "StartFailure.h"
#include "engine/Log.h"

namespace CoinShell::App {

// The screen the window imitates: a phone's (none: the shell's own size), and the safe-area insets.
struct ScreenChoice {
    const DevicePreset* device = nullptr;
    SafeAreaInsets insets;
};

// Sets the least level the log writes and its longest line; the least level standard error takes.
Platform::LogLevel ApplyLogLevels(const Arguments& arguments);

// The options that name a screen, read; a failure for options that cannot be used as given.
StartResult<ScreenChoice> CheckArguments(const Arguments& arguments);

}  // namespace CoinShell::App
