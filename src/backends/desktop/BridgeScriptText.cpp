#include "backends/desktop/BridgeScriptText.h"

#include <sys/random.h>

#include <cerrno>
#include <stdexcept>

#include "engine/SecretBytes.h"

namespace CoinShell::Backends::Desktop {

namespace {
constexpr char HEX[] = "0123456789abcdef";
}  // namespace

std::string MakeSeal() {
    unsigned char bytes[SEAL_DIGITS / 2];
    size_t filled = 0;
    while (filled < sizeof(bytes)) {
        const ssize_t got = getrandom(bytes + filled, sizeof(bytes) - filled, 0);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            throw std::runtime_error("WebView: no random bytes for the bridge's seal");
        }
        filled += static_cast<size_t>(got);
    }
    std::string seal;
    seal.reserve(SEAL_DIGITS);
    for (const unsigned char byte : bytes) {
        seal.push_back(HEX[byte >> 4]);
        seal.push_back(HEX[byte & 15]);
    }
    Engine::WipeSecret(bytes, sizeof(bytes));
    return seal;
}

std::string ScriptText(std::string_view text) {
    std::string quoted;
    quoted.reserve(text.size());
    for (size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\'' || c == '\\') {
            quoted.push_back('\\');
            quoted.push_back(c);
        } else if (byte < 0x20) {
            // A line break would end the literal, and a NUL the C string the script is handed over as.
            quoted.append("\\x").push_back(HEX[byte >> 4]);
            quoted.push_back(HEX[byte & 15]);
        } else if (text.substr(at).starts_with("\xE2\x80\xA8") ||
                   text.substr(at).starts_with("\xE2\x80\xA9")) {
            // U+2028 and U+2029 end a line too, inside a literal for engines before ES2019.
            quoted.append(text[at + 2] == '\xA8' ? "\\u2028" : "\\u2029");
            at += 2;
        } else {
            quoted.push_back(c);
        }
    }
    return quoted;
}

std::pair<std::string, std::string> PrefixBounds(const std::string& prefix) {
    const auto last = static_cast<unsigned char>(prefix.back());
    const auto raised = static_cast<unsigned char>(last + 1);
    std::string above = ScriptText(std::string_view(prefix).substr(0, prefix.size() - 1));
    above.append("\\x").push_back(HEX[raised >> 4]);
    above.push_back(HEX[raised & 15]);
    return {ScriptText(prefix), above};
}

std::string SerializedOrigin(const std::string& origin) {
    const std::string_view defaultPort = origin.starts_with("https://") ? ":443" : ":80";
    return origin.ends_with(defaultPort) ? origin.substr(0, origin.size() - defaultPort.size()) : origin;
}

std::vector<std::string> TrustedPrefixes(const std::vector<std::string>& webOrigins,
                                         const std::optional<std::string>& fileFolderPath) {
    std::vector<std::string> prefixes;
    prefixes.reserve(webOrigins.size() + 1);
    for (const auto& origin : webOrigins) {
        prefixes.push_back(SerializedOrigin(origin) + "/");
    }
    if (fileFolderPath) {
        prefixes.push_back("file://" + *fileFolderPath);
    }
    return prefixes;
}

BridgeEntries MakeBridgeEntries(const std::vector<std::pair<std::string, std::string>>& sealedPrefixes) {
    BridgeEntries entries;
    std::string check;
    for (const auto& [prefix, seal] : sealedPrefixes) {
        const auto [low, high] = PrefixBounds(prefix);
        const std::string separator = entries.page.empty() ? "['" : ", ['";
        entries.page += separator + low + "', '" + high + "']";
        entries.world += separator + low + "', '" + high + "', '" + seal + "']";
        check += (check.empty() ? "s !== '" : " && s !== '") + seal + "'";
    }
    // The read is caught, as a document without the bridge has no seal at all; in a block of its
    // own, so that the name is gone after it and the next script may use it.
    entries.guard = check.empty() ? std::string(UNTRUSTED_GUARD)
                                  : "{ let s; try { s = __coinShellSeal; } catch (e) {} if (" + check +
                                        ") { throw '" + std::string(UNTRUSTED_TEXT) + "'; } }\n";
    return entries;
}

}  // namespace CoinShell::Backends::Desktop
