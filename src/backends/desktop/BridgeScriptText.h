#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace CoinShell::Backends::Desktop {

// The length of a seal in hexadecimal digits: 128 bits.
inline constexpr std::size_t SEAL_DIGITS = 32;

// The text with which the guard of an evaluated script stops it in a document that is not trusted.
inline constexpr std::string_view UNTRUSTED_TEXT = "coin-shell: the page is not trusted";
// The guard while no address is trusted: every evaluated script stops at once.
inline constexpr std::string_view UNTRUSTED_GUARD = "throw 'coin-shell: the page is not trusted';\n";

// A seal of SEAL_DIGITS hexadecimal digits from the kernel's secure random source. It is read with
// getrandom rather than through OpenSSL's generator, whose first use sets up the library's
// providers: about 3 ms and 1.6 MiB of resident code before the first page, for 16 bytes that the
// generator would itself take from the kernel. Throws std::runtime_error when there are none.
std::string MakeSeal();

// A text placed between single quotes of a script: the text that the script's string holds is the
// given one, whatever its quotes, backslashes and line breaks.
std::string ScriptText(std::string_view text);

// The bounds, as script texts between single quotes, of the addresses that begin with prefix (ASCII,
// not empty): those that sort at or after it and before the prefix with its last character raised by
// one. The document compares its address with them by >= and <, which no page script can redefine.
std::pair<std::string, std::string> PrefixBounds(const std::string& prefix);

// The origin as a document's address begins with it: without the scheme's default port.
std::string SerializedOrigin(const std::string& origin);

// The address prefixes of the documents the bridge's scripts serve: each trusted web origin and a
// slash, and for packaged pages "file://" and the cache folder's path, the one place where a file
// address is judged by the scripts.
std::vector<std::string> TrustedPrefixes(const std::vector<std::string>& webOrigins,
                                         const std::optional<std::string>& fileFolderPath);

// What the bridge's scripts and the guard of every evaluated script are given for the trusted
// prefixes, each with its seal (BridgeScript.h): the page script's entries ['low', 'high'], the
// bridge world's ['low', 'high', 'seal'], and the guard that stops a script in a document holding
// none of the seals. The world's entries hold the seals: the caller wipes them once used.
struct BridgeEntries {
    std::string page;
    std::string world;
    std::string guard;
};
BridgeEntries MakeBridgeEntries(const std::vector<std::pair<std::string, std::string>>& sealedPrefixes);

}  // namespace CoinShell::Backends::Desktop
