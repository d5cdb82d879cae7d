/*
 * Builds a roff manual page from the parser's declared options and fixed prose. ManualPage writes
 * the name and synopsis, then one section each for positional arguments and options, then the
 * closing sections, all into a single stream. Texts from the parser pass through Roff on the way,
 * while the fixed prose carries its escapes already, so text added there must be escaped by hand.
 */
#include "ManualPage.h"

#include <sstream>

namespace CoinShell::App {

namespace {

// Text as roff shows it literally: backslashes and hyphens escaped, no line taken for a request.
std::string Roff(const std::string& text) {
    // Each input character is handled once, so a backslash added here is not escaped again: --url
    // becomes \-\-url. The zero-width \& keeps a leading full stop or single quote from starting a
    // request.
    std::string out;
    for (const char c : text) {
        if (c == '\\') {
            out += "\\e";
        } else if (c == '-') {
            out += "\\-";
        } else {
            out += c;
        }
    }
    if (!out.empty() && (out.front() == '.' || out.front() == '\'')) {
        out.insert(0, "\\&");
    }
    return out;
}

// Drops leading spaces only, as the formatter starts its value text with one; a text of spaces
// alone becomes empty.
std::string Trimmed(const std::string& text) {
    const auto start = text.find_first_not_of(' ');
    return start == std::string::npos ? "" : text.substr(start);
}

}  // namespace

std::string ManualPage(const CLI::App& cli, const std::string& version) {
    // The formatter --help uses, for the same value texts.
    const CLI::Formatter plain;
    // The cast yields null when the parser has another kind of formatter, and the default one then
    // takes its place.
    const auto used = std::dynamic_pointer_cast<CLI::Formatter>(cli.get_formatter());
    const CLI::Formatter& formatter = used ? *used : plain;
    std::string summary = cli.get_description();
    // A description such as "name: what it does" loses the part up to the first colon and space,
    // since the NAME line already starts with the program's name.
    if (const auto colon = summary.find(": "); colon != std::string::npos) {
        summary = summary.substr(colon + 2);
    }
    std::ostringstream page;
    page << ".TH COIN\\-SHELL 1 \"\" \"coin\\-shell " << Roff(version) << "\" \"User Commands\"\n"
         << ".SH NAME\ncoin\\-shell \\- " << Roff(summary) << "\n"
         << ".SH SYNOPSIS\n.B coin\\-shell\n[\\fIOPTIONS\\fR]";
    for (const CLI::Option* option :
         cli.get_options([](const CLI::Option* o) { return o->get_positional(); })) {
        page << " [\\fI" << Roff(option->get_name(true, false)) << "\\fR]";
    }
    page << "\n.SH DESCRIPTION\n"
         << "coin\\-shell owns the window of the coin mini game, loads the game page (from a web address or "
            "from packaged page files) in an embedded web view (WebKitGTK) and serves the page's messages: "
            "store purchases through a test store, one save text kept across runs, game states, links and "
            "deep links (sorv:// addresses). A second invocation with a link hands it to the running shell.\n"
         << ".PP\nWithout a display (a server, a container, an SSH session) run it with "
            "\\fB\\-\\-headless\\fR. "
            "WebKit runs the page in a sandbox made with bubblewrap, which needs Linux namespaces: where it "
            "cannot start, the shell says so and ends.\n";
    // The same groups, options and texts as --help, in its order.
    const auto sections = {std::pair<const char*, bool>{"ARGUMENTS", true}, {"OPTIONS", false}};
    for (const auto& section : sections) {
        const char* title = section.first;
        const bool positional = section.second;
        // An empty group marks a hidden option, such as --manual-page, which is left out here as
        // it is from --help.
        const auto options = cli.get_options([positional](const CLI::Option* o) {
            return !o->get_group().empty() && o->get_positional() == positional;
        });
        if (options.empty()) {
            continue;
        }
        page << ".SH " << title << "\n";
        for (const CLI::Option* option : options) {
            // .TP takes the next line as the tag and what follows as its indented text, so the
            // name and its value must share a line and the description must start a new one.
            page << ".TP\n\\fB" << Roff(formatter.make_option_name(option, positional)) << "\\fR";
            const std::string opts = Trimmed(formatter.make_option_opts(option));
            if (!opts.empty()) {
                page << " \\fI" << Roff(opts) << "\\fR";
            }
            page << "\n" << Roff(formatter.make_option_desc(option)) << "\n";
        }
    }
    // These statuses are plain text: 2 is the one CheckArguments returns and 3 is
    // EXIT_PAGE_NOT_LOADED, so a change to either has to be repeated here.
    page
        << ".SH EXIT STATUS\n0 when the shell ran and ended normally; 1 when it could not start (no display, "
           "a web sandbox that cannot start, damaged stored settings); 2 for a wrong option or a broken "
           "configuration file; 3 for a timed run (\\fB\\-\\-exit\\-after\\fR) whose page never loaded.\n"
        << ".SH FILES\n.TP\n\\fI~/.local/share/coin\\-shell\\fR\nSettings, the test store's transactions, "
           "config.json and the page's web data (or under $XDG_DATA_HOME, or \\fB\\-\\-data\\-dir\\fR).\n"
        << ".TP\n\\fI~/.cache/coin\\-shell\\fR\nThe copied page and the web cache (or under "
           "$XDG_CACHE_HOME).\n"
        << ".TP\n\\fI/usr/share/coin\\-shell/page\\fR\nThe bundled sample game page.\n"
        << ".SH ENVIRONMENT\n.TP\n\\fBDISPLAY\\fR, \\fBWAYLAND_DISPLAY\\fR\nThe display the window opens on; "
           "without either, \\fB\\-\\-headless\\fR is needed.\n"
        << ".TP\n\\fBWEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS\\fR\nWebKit's own switch: set to 1 it runs the "
           "page without its sandbox, so that a page is no longer kept away from your files. Only for pages "
           "you trust, where the sandbox cannot start.\n"
        << ".SH SEE ALSO\n/usr/share/doc/coin\\-shell\n";
    return page.str();
}

}  // namespace CoinShell::App
