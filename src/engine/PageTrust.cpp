/*
 * Decides whether a page address is trusted by reducing it to one comparable form: scheme, host
 * and port for a web address, or a decoded path for a file address. Setup passes through
 * SetConfigured and SetLoaded, in either order, since each replaces only its own part of the
 * trust. Admits then judges addresses against that state, and the pattern and origin lists are
 * built from it. Parsing fails closed: an address that cannot be reduced yields none, and none is
 * not admitted. Admits also remembers two accepted addresses, so whatever changes the trust must
 * clear them.
 */
#include "engine/PageTrust.h"

#include <cctype>
#include <utility>

#include "engine/UriScheme.h"

namespace CoinShell::Engine {

namespace {

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string LowerText(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered) {
        c = Lower(c);
    }
    return lowered;
}

bool IsHostCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_';
}

// The scheme of an address in small letters, and what follows its ":"; none without a scheme.
std::optional<std::pair<std::string, std::string_view>> SplitScheme(std::string_view url) {
    auto scheme = SchemeOf(url);
    if (!scheme) {
        return std::nullopt;
    }
    // Read before the scheme is moved from; the one extra byte steps over the ":".
    const size_t rest = scheme->size() + 1;
    return std::pair{std::move(*scheme), url.substr(rest)};
}

// "host:port" of an authority without user information, or none when it is not a plain host name,
// an IPv4 or a bracketed IPv6 address with an optional port.
std::optional<std::string> HostAndPort(std::string_view authority, int defaultPort) {
    if (const size_t at = authority.rfind('@'); at != std::string_view::npos) {
        authority.remove_prefix(at + 1);
    }
    std::string host;
    std::string_view rest;
    if (authority.starts_with('[')) {
        const size_t close = authority.find(']');
        if (close == std::string_view::npos) {
            return std::nullopt;
        }
        host = LowerText(authority.substr(0, close + 1));
        // Only the text between the brackets is tested. An empty "[]" passes this loop and is
        // refused by the emptiness test below.
        for (char c : std::string_view(host).substr(1, host.size() - 2)) {
            if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') {
                return std::nullopt;
            }
        }
        rest = authority.substr(close + 1);
    } else {
        const size_t colon = authority.find(':');
        host = LowerText(authority.substr(0, colon));
        for (char c : host) {
            if (!IsHostCharacter(c)) {
                return std::nullopt;
            }
        }
        rest = colon == std::string_view::npos ? std::string_view() : authority.substr(colon);
    }
    if (host.empty() || host == "[]") {
        return std::nullopt;
    }
    int port = defaultPort;
    if (!rest.empty()) {
        if (rest.front() != ':') {
            return std::nullopt;
        }
        rest.remove_prefix(1);
        // A bare "host:" keeps the default port, so it equals the same origin written without a
        // colon.
        if (!rest.empty()) {
            // Five digits reach at most 99999, so the sum below cannot overflow before the range
            // test.
            if (rest.size() > 5) {
                return std::nullopt;
            }
            port = 0;
            for (char c : rest) {
                if (!std::isdigit(static_cast<unsigned char>(c))) {
                    return std::nullopt;
                }
                port = port * 10 + (c - '0');
            }
            if (port > 65535) {
                return std::nullopt;
            }
        }
    }
    // The port is written from its number, so "a:080" and "a:80" give the same text and compare
    // equal.
    return host + ":" + std::to_string(port);
}

int DefaultPort(const std::string& scheme) {
    // The -1 marks a scheme that has no web origin; WebOrigin stops on it.
    return scheme == "http" ? 80 : scheme == "https" ? 443 : -1;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    c = Lower(c);
    return (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
}

// The path of a file address as the file system reads it; none when an escape is broken.
std::optional<std::string> Decoded(std::string_view path) {
    // Decodes once only: "%2541" becomes "%41" and stays so. FilePath looks for steps up after
    // this, so "%2e%2e" is seen there as "..".
    std::string decoded;
    for (size_t i = 0; i < path.size(); ++i) {
        if (path[i] != '%') {
            decoded.push_back(path[i]);
            continue;
        }
        if (i + 2 >= path.size() || HexValue(path[i + 1]) < 0 || HexValue(path[i + 2]) < 0) {
            return std::nullopt;
        }
        decoded.push_back(static_cast<char>(HexValue(path[i + 1]) * 16 + HexValue(path[i + 2])));
        i += 2;
    }
    return decoded;
}

// The start of a file address's escaped path that decodes to the given number of bytes.
std::string EscapedPrefix(std::string_view url, size_t decodedBytes) {
    // Relies on FilePath having accepted the address, so that both searches succeed. An escape is
    // three characters but one decoded byte: for "/a%20b/x" and the 5 bytes of "/a b/", the
    // position goes 1, 2, 5, 6, 7 and the result is "/a%20b/".
    std::string_view path = url.substr(url.find("//") + 2);
    path = path.substr(path.find('/'));
    size_t at = 0;
    for (size_t decoded = 0; decoded < decodedBytes && at < path.size(); ++decoded) {
        at += path[at] == '%' ? 3 : 1;
    }
    return std::string(path.substr(0, at));
}

}  // namespace

std::optional<std::string> PageTrust::WebOrigin(std::string_view url) {
    auto split = SplitScheme(url);
    if (!split) {
        return std::nullopt;
    }
    const auto& [scheme, rest] = *split;
    const int port = DefaultPort(scheme);
    if (port < 0 || !rest.starts_with("//")) {
        return std::nullopt;
    }
    std::string_view authority = rest.substr(2);
    // The authority must be cut before HostAndPort looks for "@", or an "@" in the path would move
    // the host. A backslash ends it too, as web views read it like "/" in web addresses.
    authority = authority.substr(0, authority.find_first_of("/\\?#"));
    auto hostAndPort = HostAndPort(authority, port);
    if (!hostAndPort) {
        return std::nullopt;
    }
    return scheme + "://" + *hostAndPort;
}

std::optional<std::string> PageTrust::ParseOrigin(std::string_view text) {
    if (text.ends_with('/')) {
        text.remove_suffix(1);
    }
    auto split = SplitScheme(text);
    if (!split || !split->second.starts_with("//")) {
        return std::nullopt;
    }
    const std::string_view authority = split->second.substr(2);
    if (authority.find_first_of("/\\?#@") != std::string_view::npos) {
        return std::nullopt;
    }
    return WebOrigin(text);
}

std::string PageTrust::OriginName(std::string_view url) {
    if (auto web = WebOrigin(url)) {
        return *web;
    }
    std::string_view shown = url.substr(0, url.find_first_of("?#"));
    if (auto path = FilePath(url)) {
        return "file://" + path->substr(0, path->rfind('/') + 1);
    }
    return std::string(shown);
}

std::optional<std::string> PageTrust::FilePath(std::string_view url) {
    auto split = SplitScheme(url);
    if (!split || split->first != "file" || !split->second.starts_with("//")) {
        return std::nullopt;
    }
    std::string_view rest = split->second.substr(2);
    // Cut before decoding, so that an escaped "?" or "#" remains part of the file name.
    rest = rest.substr(0, rest.find_first_of("?#"));
    const size_t slash = rest.find('/');
    if (slash == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string host = LowerText(rest.substr(0, slash));
    // Only an empty host or "localhost" means this machine's files; a path on another host must
    // not be matched against the local folder.
    if (!host.empty() && host != "localhost") {
        return std::nullopt;
    }
    auto path = Decoded(rest.substr(slash));
    // A step up or a separator the web view reads differently could leave the folder while the text
    // still starts with it.
    if (!path || path->find('\\') != std::string::npos || path->find('\0') != std::string::npos ||
        path->find("/../") != std::string::npos || path->ends_with("/..") ||
        path->find("/./") != std::string::npos || path->ends_with("/.")) {
        return std::nullopt;
    }
    return path;
}

std::vector<std::string> PageTrust::SetConfigured(const std::vector<std::string>& origins) {
    configured_.clear();
    // Addresses admitted under the former origins may no longer be trusted.
    ForgetAdmitted();
    std::vector<std::string> skipped;
    for (const auto& text : origins) {
        if (auto origin = ParseOrigin(text)) {
            configured_.insert(*origin);
        } else {
            skipped.push_back(text);
        }
    }
    return skipped;
}

bool PageTrust::SetLoaded(const std::string& url, const std::string& cacheFolder) {
    // Cleared before anything can fail, so a false result leaves only the configured origins
    // trusted.
    loaded_.reset();
    fileFolder_.reset();
    fileFolderEscaped_.reset();
    ForgetAdmitted();
    if (auto web = WebOrigin(url)) {
        loaded_ = *web;
        return true;
    }
    auto path = FilePath(url);
    // An empty folder would become "/" below and match every file path.
    if (!path || cacheFolder.empty()) {
        return false;
    }
    std::string folder = cacheFolder;
    // The closing slash keeps a neighbour out: "/cache" would also match "/cache-old/x", while
    // "/cache/" does not.
    if (!folder.ends_with('/')) {
        folder.push_back('/');
    }
    if (!path->starts_with(folder)) {
        return false;
    }
    fileFolder_ = folder;
    fileFolderEscaped_ = EscapedPrefix(url, folder.size());
    return true;
}

void PageTrust::ForgetAdmitted() {
    // An empty text marks a free slot, which is why Admits tests for an empty address before
    // comparing.
    for (auto& address : admitted_) {
        address.clear();
    }
}

// Writes the remembered addresses although it is const, so calls on one object must not overlap
// between threads. Refusals are not remembered and are judged afresh.
bool PageTrust::Admits(std::string_view url) const {
    if (!url.empty() && url == admitted_[0]) {
        return true;
    }
    if (!url.empty() && url == admitted_[1]) {
        admitted_[0].swap(admitted_[1]);
        return true;
    }
    bool admitted = false;
    if (auto web = WebOrigin(url)) {
        // A web address carries its port here, so another port on a trusted host is refused. When
        // nothing is loaded, loaded_ is none and equals no origin.
        admitted = web == loaded_ || configured_.contains(*web);
    } else if (fileFolder_) {
        auto path = FilePath(url);
        admitted = path && path->starts_with(*fileFolder_);
    }
    if (admitted) {
        // Overwrites the older slot, then brings it to the front. After A and then B the slots are
        // B, A; asking for A again just swaps them without parsing.
        admitted_[1].assign(url);
        admitted_[0].swap(admitted_[1]);
    }
    return admitted;
}

std::vector<std::string> PageTrust::WebOrigins() const {
    std::vector<std::string> origins(configured_.begin(), configured_.end());
    // The loaded origin comes first, and is not repeated when it is configured as well.
    if (loaded_ && !configured_.contains(*loaded_)) {
        origins.insert(origins.begin(), *loaded_);
    }
    return origins;
}

std::optional<std::string> PageTrust::FileFolderPath() const {
    return fileFolderEscaped_;
}

std::string PageTrust::FileAddress(std::string_view path) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    static constexpr std::string_view KEPT = "/!$&'()*+,-.:=@_~";
    std::string address = "file://";
    for (char c : path) {
        // Unsigned, since a plain char above 0x7f may be negative and would index outside HEX. A
        // "%" in the path is itself escaped as "%25", so Decoded gives back the original bytes.
        const auto byte = static_cast<unsigned char>(c);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            KEPT.find(c) != std::string_view::npos) {
            address.push_back(c);
        } else {
            address.push_back('%');
            address.push_back(HEX[byte >> 4]);
            address.push_back(HEX[byte & 15]);
        }
    }
    return address;
}

std::vector<std::string> PageTrust::Patterns() const {
    std::vector<std::string> patterns;
    auto add = [&patterns](const std::string& origin) {
        // "scheme://host:port" becomes "scheme://host/*": the port is always the last part.
        patterns.push_back(origin.substr(0, origin.rfind(':')) + "/*");
    };
    for (const auto& origin : WebOrigins()) {
        add(origin);
    }
    if (auto folder = FileFolderPath()) {
        patterns.push_back("file://" + *folder + "*");
    }
    return patterns;
}

}  // namespace CoinShell::Engine
