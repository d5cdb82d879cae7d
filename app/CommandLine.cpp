/*
 * Binds the command-line options to fields of Arguments, so that parsing fills the struct
 * directly. The parser keeps references to those fields, so the struct must outlive the parse.
 * Validators attached here judge one option at a time; the rule that joins --screenshot to
 * --exit-after, and the texts of --device, --safe-area and --store-answer, are left to
 * CheckArguments. Help and manual page are both made from these declarations, and an option in the
 * empty group appears in neither.
 */
#include "CommandLine.h"

#include "Options.h"
#include "backends/desktop/gtk/TimedExit.h"

namespace CoinShell::App {

void DeclareOptions(CLI::App& cli, Arguments& a) {
    cli.set_version_flag("--version", std::string("coin-shell ") + COIN_SHELL_VERSION);
    // A name without dashes makes this a positional argument, which the manual page lists under
    // ARGUMENTS.
    cli.add_option("link", a.link, "An address to open; handed to a running shell as a deep link");
    cli.add_option("--url", a.url, "The page address or the packaged page's file name (overrides Url)");
    cli.add_option("--config", a.config, "The configuration file (default: config.json in the data folder)");
    cli.add_option("--data-dir", a.dataDir, "The folder for settings, the test store and the cache");
    cli.add_option("--assets-dir", a.assetsDir, "The folder of the packaged page files");
    cli.add_option(
        "--store-answer", a.storeAnswer,
        "Answer purchases without a dialog: approve, cancel, defer (approved 2 s later), "
        "defer:<N>s or defer:<N>ms (approved after that wait, also across restarts) or a "
        "failure reason; a comma-separated list answers the purchases in order, the last one repeating");
    cli.add_option("--safe-area", a.safeArea, "Safe-area insets L,T,R,B in device pixels");
    // The preset names are fetched while declaring, so the help follows the presets without a
    // change here.
    cli.add_option("--device", a.device, "Imitate a phone's screen: " + DevicePresetNames());
    cli.add_flag("--inspector", a.inspector, "Turn on the web inspector (Inspect Element)");
    cli.add_option("--log-file", a.logFile, "Also write the log to this file");
    cli.add_flag("--state-log", a.stateLog,
                 "Write the log to $XDG_STATE_HOME/coin-shell/log (rotated), as the desktop entry does");
    // capture_default_str takes the field's value at this moment, so the fields must still hold
    // their defaults when DeclareOptions runs.
    cli.add_option("--log-file-max-bytes", a.logFileMaxBytes,
                   "Past this size the log file is renamed to FILE.1 and a new one started (0: never)")
        ->capture_default_str();
    cli.add_option("--log-file-count", a.logFileCount, "Log files kept, the current one included")
        ->check(CLI::Range(1u, 100u))
        ->capture_default_str();
    // These four words match the table in ApplyLogLevels; a word added only here would pass the
    // parser and then leave the level unchanged.
    cli.add_option("--log-level", a.logLevel, "The least level logged: info, warning, error or exception")
        ->check(CLI::IsMember({"info", "warning", "error", "exception"}))
        ->capture_default_str();
    // No default is captured, since it depends on whether a log file is in use.
    cli.add_option("--stderr-level", a.stderrLevel,
                   "The least level written to standard error (default: warning with a log file, else info)")
        ->check(CLI::IsMember({"info", "warning", "error", "exception"}));
    cli.add_option("--log-max-line-bytes", a.logMaxLineBytes,
                   "Longer log lines keep their start and the count of bytes left out (0: whole lines)")
        ->capture_default_str();
    cli.add_option("--screenshot", a.screenshot,
                   "Write a PNG of the window to FILE before exiting (needs --exit-after); waits for the "
                   "page to be drawn at most " +
                       std::to_string(Backends::Desktop::Gtk::SCREENSHOT_WAIT_SECONDS) + " s past SECONDS");
    // Zero and negative values are refused while parsing, so an exitAfter that was given is above
    // 0.
    cli.add_option("--exit-after", a.exitAfter,
                   "Quit after SECONDS; the exit status is " + std::to_string(EXIT_PAGE_NOT_LOADED) +
                       " when the page never loaded")
        ->check(CLI::PositiveNumber);
    cli.add_flag("--headless", a.headless, "Run under a virtual display and session bus of its own");
    cli.add_flag("--automation", a.automation,
                 "Let a WebDriver server (WebKitWebDriver) drive the page; the shell ends with the session");
    cli.add_option("--bridge-log", a.bridgeLog,
                   "Write one JSON line per page message, in either direction, to this file");
    cli.add_option("--bridge-log-max-bytes", a.bridgeLogMaxBytes,
                   "Past this size the bridge log is renamed to FILE.1 and a new one started (0: never)")
        ->capture_default_str();
    // The manual page is made from the options above by the build, so that it says what --help says.
    cli.add_flag("--manual-page", a.manualPage, "Print the manual page (roff) and exit")->group("");
}

}  // namespace CoinShell::App
