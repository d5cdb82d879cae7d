#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace CoinShell::Backends::Desktop {

// The UTF-8 bytes that hold the given number of UTF-16 code units from the start of a text, or none
// when the text ends first or the count ends inside a character. A sequence of four bytes is a
// surrogate pair, two units; any shorter one is one (a lone surrogate comes as three bytes).
std::optional<std::size_t> BytesOfUnits(std::string_view text, std::size_t units);

// A number of at most the given count of decimal digits, or none.
std::optional<std::size_t> DecimalNumber(std::string_view digits, std::size_t maxDigits = 10);

// The document's number and the count of characters in a request to say how far the shell has read
// take up to 16 digits: a count past ten digits takes a long session, and 16 fit a double exactly.
inline constexpr std::size_t READ_DIGITS = 16;

// What a hand-over of the bridge's world holds after its address line, in order (BridgeScript.h):
// texts, each after its length in UTF-16 code units and a colon; refusals of texts over the envelope
// limit ("!<n>b:" by their bytes, "!<n>u:" by their code units); a request to say how far the shell
// has read ("#<document>.<count>:"); and the notice that texts were refused as too much was waiting
// ("~:"). Each goes to its callable; refused is given the size and whether it counts bytes. False
// when the rest does not read so (what came before it stands).
template <typename Text, typename Refused, typename ReadUpTo, typename TooMuchWaiting>
bool ReadRecords(std::string_view records, Text&& text, Refused&& refused, ReadUpTo&& readUpTo,
                 TooMuchWaiting&& tooMuchWaiting) {
    while (!records.empty()) {
        const std::size_t colon = records.find(':');
        if (colon == std::string_view::npos) {
            return false;
        }
        const std::string_view head = records.substr(0, colon);
        records.remove_prefix(colon + 1);
        if (head == "~") {
            tooMuchWaiting();
        } else if (head.starts_with('!') && (head.ends_with('b') || head.ends_with('u'))) {
            const std::optional<std::size_t> size = DecimalNumber(head.substr(1, head.size() - 2));
            if (!size) {
                return false;
            }
            refused(*size, head.ends_with('b'));
        } else if (head.starts_with('#')) {
            const std::size_t dot = head.find('.');
            if (dot == std::string_view::npos || !DecimalNumber(head.substr(1, dot - 1), READ_DIGITS) ||
                !DecimalNumber(head.substr(dot + 1), READ_DIGITS)) {
                return false;
            }
            readUpTo(head.substr(1, dot - 1), head.substr(dot + 1));
        } else {
            const std::optional<std::size_t> units = DecimalNumber(head);
            const std::optional<std::size_t> bytes = units ? BytesOfUnits(records, *units) : std::nullopt;
            if (!bytes) {
                return false;
            }
            text(records.substr(0, *bytes));
            records.remove_prefix(*bytes);
        }
    }
    return true;
}

}  // namespace CoinShell::Backends::Desktop
