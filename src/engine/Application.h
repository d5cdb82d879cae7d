#pragma once

#include <string>

#include "engine/Event.h"
#include "platform/Device.h"

namespace CoinShell::Engine {

// Facade over the application services of the running engine.
class Application {
public:
    static Platform::NetworkReachability internetReachability();
    // The link the application was opened through; empty when opened normally.
    static std::string absoluteURL();
    static void OpenURL(const std::string& url);
    static std::string streamingAssetsPath();
    static std::string temporaryCachePath();
    // Raised when the running application is opened through a link.
    static Event<const std::string&>& deepLinkActivated();
};

class Screen {
public:
    static int width();
    static int height();
    static Platform::Rect safeArea();
    static int sleepTimeout();
    static void setSleepTimeout(int value);
};

}  // namespace CoinShell::Engine
