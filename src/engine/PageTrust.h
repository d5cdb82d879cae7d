#pragma once

#include <array>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace CoinShell::Engine {

// Which documents in a web view's top frame may use the page bridge: those of a trusted web origin,
// and, for a page that the shell copied into its cache folder and loads from a file address, the
// files under that folder. The origin of the address the shell loads is always trusted; further web
// origins come from the configuration. An address reached by a redirect or a navigation is trusted
// only when its own origin is.
class PageTrust {
public:
    // "scheme://host:port" of an http or https address, with the default port written out and the
    // scheme and host in small letters; none for any other address.
    static std::optional<std::string> WebOrigin(std::string_view url);
    // A configured origin, "scheme://host[:port]" with http or https and nothing after it (a single
    // "/" is allowed), in the form WebOrigin gives; none when the text is not one.
    static std::optional<std::string> ParseOrigin(std::string_view text);
    // The text that names the origin of an address in the log: its web origin, the file's folder for
    // a file address, or the address without its query.
    static std::string OriginName(std::string_view url);

    // Replaces the configured origins; entries that are not origins are skipped and returned.
    std::vector<std::string> SetConfigured(const std::vector<std::string>& origins);
    // Trusts the origin of the address the shell loads. False when it has none: a file address
    // outside the cache folder, or an address of another scheme.
    bool SetLoaded(const std::string& url, const std::string& cacheFolder);

    // Whether a top-frame document at this address may speak through the bridge and be spoken to.
    bool Admits(std::string_view url) const;

    // Address patterns ("scheme://host/*", "file:///folder/*") that cover every trusted document,
    // for a backend that injects the bridge's scripts only where they can be used. They do not tell
    // ports apart, so Admits stays the rule.
    std::vector<std::string> Patterns() const;
    // Every trusted web origin, in the form WebOrigin gives.
    std::vector<std::string> WebOrigins() const;
    // The trusted cache folder as the path of a file address, escaped exactly as in the address that
    // was loaded ("/a%20b/"), which the web view keeps as it is given; none when no files are trusted.
    std::optional<std::string> FileFolderPath() const;

    // The file address of an absolute path, escaped as GLib's g_filename_to_uri does: every byte but
    // letters, digits, "/" and "!$&'()*+,-.:=@_~" is written as %XX, so "%41", "#", "?", "^" and bytes
    // that are not UTF-8 stay what they are in the file system.
    static std::string FileAddress(std::string_view path);

private:
    static std::optional<std::string> FilePath(std::string_view url);
    void ForgetAdmitted();

    std::set<std::string> configured_;
    std::optional<std::string> loaded_;             // the web origin of the loaded address
    std::optional<std::string> fileFolder_;         // the cache folder followed by "/"
    std::optional<std::string> fileFolderEscaped_;  // the same as the loaded address wrote it
    // The two addresses last admitted, the latest first, kept until what is trusted changes: every
    // message of a document comes with the same address and every answer goes to the address the view
    // shows, two texts that a round trip judges in turn and that need not be parsed again for each.
    mutable std::array<std::string, 2> admitted_;
};

}  // namespace CoinShell::Engine
