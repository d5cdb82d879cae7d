#include <glib.h>

#include <CLI/CLI.hpp>
#include <iostream>

#include "ArgumentCheck.h"
#include "CommandLine.h"
#include "ConfigLoading.h"
#include "ManualPage.h"
#include "PlatformSettings.h"
#include "ShellFolders.h"
#include "ShellRun.h"
#include "StartFailure.h"
#include "backends/desktop/gtk/WebDriverAutomation.h"

using namespace CoinShell;

int main(int argc, char** argv) {
    CLI::App cli{"coin-shell: the native host of the coin mini game page"};
    Arguments arguments;
    DeclareOptions(cli, arguments);
    CLI11_PARSE(cli, argc, argv);
    if (arguments.manualPage) {
        std::cout << ManualPage(cli, COIN_SHELL_VERSION);
        return 0;
    }
    if (!arguments.automation && Engine::Desktop::WebDriverAutomation::StartedByServer()) {
        return RefuseUnaskedSession();
    }

    const Engine::LogLevel stderrLevel = ApplyLogLevels(arguments);
    StartResult<ScreenChoice> screen = CheckArguments(arguments);
    if (!screen) {
        return Fail(screen.Failure());
    }
    StartResult<ShellFolders> folders = ResolveFolders(arguments, g_get_home_dir());
    if (!folders) {
        return Fail(folders.Failure());
    }
    StartResult<ShellConfig> config = LoadConfiguration(arguments, folders->data);
    if (!config) {
        return Fail(config.Failure());
    }
    ShellRunSettings run{*config, *folders, PlatformSettingsFor(arguments, *folders, *screen, stderrLevel),
                         ShellOptionsFor(arguments, *screen)};
    return RunShell(argv[0], arguments, std::move(run));
}
