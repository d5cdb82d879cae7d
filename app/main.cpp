/*
 * Runs the start as a chain of steps, each of which may end the program with its own exit status
 * before a window opens. The checked screen, the folders and the configuration are gathered into
 * one settings object, which the shell run then takes over.
 */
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
    App::Arguments arguments;
    App::DeclareOptions(cli, arguments);
    // The macro itself returns from main, with CLI11's exit code, on a parse error or after
    // --help.
    CLI11_PARSE(cli, argc, argv);
    if (arguments.manualPage) {
        std::cout << App::ManualPage(cli, COIN_SHELL_VERSION);
        return 0;
    }
    if (!arguments.automation && Backends::Desktop::Gtk::WebDriverAutomation::StartedByServer()) {
        return App::RefuseUnaskedSession();
    }

    const Platform::LogLevel stderrLevel = App::ApplyLogLevels(arguments);
    App::StartResult<App::ScreenChoice> screen = App::CheckArguments(arguments);
    if (!screen) {
        return Fail(screen.Failure());
    }
    // Comes before the configuration, which is loaded with the resolved data folder.
    App::StartResult<App::ShellFolders> folders = App::ResolveFolders(arguments, g_get_home_dir());
    if (!folders) {
        return Fail(folders.Failure());
    }
    App::StartResult<App::ShellConfig> config = App::LoadConfiguration(arguments, folders->data);
    if (!config) {
        return Fail(config.Failure());
    }
    // The folders are copied, not moved, because the platform settings beside them still read the
    // original.
    App::ShellRunSettings run{*config, *folders,
                              App::PlatformSettingsFor(arguments, *folders, *screen, stderrLevel),
                              App::ShellOptionsFor(arguments, *screen)};
    return App::RunShell(argv[0], arguments, std::move(run));
}
