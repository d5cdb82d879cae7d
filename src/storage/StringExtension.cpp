#include "storage/StringExtension.h"

#include <algorithm>
#include <climits>
#include <stdexcept>

#include "engine/Utf8.h"
#include "numeric/FormatError.h"
#include "storage/ByteExtension.h"
#include "storage/Libcrypto.h"

using namespace CoinShell;

namespace Sorvani::MiniGame::Coin {

namespace {

// OpenSSL's block routines take int lengths, so long inputs go through in whole-group chunks.
constexpr size_t ENCODE_CHUNK = 3u << 20;
constexpr size_t DECODE_CHUNK = 4u << 20;

bool IsBase64Letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// The number of padding characters, after checking that the text is canonical Base64 in form.
size_t CheckBase64(std::string_view text) {
    if (text.size() % 4 != 0) {
        throw FormatError("The input is not a valid Base-64 string: its length is not a multiple of 4.");
    }
    size_t padding = 0;
    if (!text.empty() && text.back() == '=') {
        padding = text[text.size() - 2] == '=' ? 2 : 1;
    }
    auto letters = text.substr(0, text.size() - padding);
    if (!std::all_of(letters.begin(), letters.end(), IsBase64Letter)) {
        throw FormatError(
            "The input is not a valid Base-64 string: it holds a character outside the alphabet.");
    }
    return padding;
}

}  // namespace

int StringExtension::CountValue(std::string_view source, std::string_view value) {
    if (value.empty()) {
        throw std::invalid_argument("CountValue: the value to count is empty.");
    }
    int count = 0;
    for (size_t at = source.find(value); at != std::string_view::npos;
         at = source.find(value, at + value.size())) {
        ++count;
    }
    return count;
}

std::vector<std::uint8_t> StringExtension::ToHash(std::string_view source,
                                                  std::span<const std::uint8_t> key) {
    return ByteExtension::ToHash(ToBytesFromString(source), key);
}

std::vector<std::uint8_t> StringExtension::ToBytesFromString(std::string_view source) {
    auto bytes = [](std::string_view text) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
        return std::vector<std::uint8_t>(p, p + text.size());
    };
    if (Engine::Utf8::IsValid(source)) {
        return bytes(source);
    }
    return bytes(Engine::Utf8::Sanitize(source));
}

std::string StringExtension::ToStringFromBytes(std::span<const std::uint8_t> source) {
    return Engine::Utf8::Sanitize(source);
}

std::vector<std::uint8_t> StringExtension::ToBytesFromBase64(std::string_view source) {
    size_t padding = CheckBase64(source);
    std::vector<std::uint8_t> out(source.size() / 4 * 3);
    size_t written = 0;
    for (size_t at = 0; at < source.size(); at += DECODE_CHUNK) {
        size_t length = std::min(DECODE_CHUNK, source.size() - at);
        int n = Game::Crypto::OpenSsl().EVP_DecodeBlock(
            out.data() + written, reinterpret_cast<const unsigned char*>(source.data() + at),
            static_cast<int>(length));
        if (n < 0) {
            throw FormatError("The input is not a valid Base-64 string.");
        }
        written += static_cast<size_t>(n);
    }
    // EVP_DecodeBlock decodes the padding as zero bits; those bytes are not part of the data.
    out.resize(written - padding);
    return out;
}

std::string StringExtension::ToBase64FromBytes(std::span<const std::uint8_t> source) {
    std::string out((source.size() + 2) / 3 * 4 + 1, '\0');
    size_t written = 0;
    for (size_t at = 0; at < source.size(); at += ENCODE_CHUNK) {
        size_t length = std::min(ENCODE_CHUNK, source.size() - at);
        written += static_cast<size_t>(
            Game::Crypto::OpenSsl().EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data() + written),
                                                    source.data() + at, static_cast<int>(length)));
    }
    out.resize(written);
    return out;
}

std::string StringExtension::ToBase64FromString(std::string_view source) {
    return ToBase64FromBytes(ToBytesFromString(source));
}

std::string StringExtension::TrimSurrogate(std::string_view source) {
    // The platform this kit comes from counts text in UTF-16 code units and drops every surrogate
    // unit, so each character above U+FFFF disappears. In UTF-8 those characters, and only they,
    // are the four-byte sequences (lead byte F0 to F4); surrogates encoded on their own (ED A0..BF)
    // are the UTF-8 form of unpaired surrogates and go as well. Everything else is kept as it is.
    std::string out;
    out.reserve(source.size());
    auto isContinuation = [&](size_t i) {
        return i < source.size() && (static_cast<unsigned char>(source[i]) & 0xC0) == 0x80;
    };
    for (size_t i = 0; i < source.size();) {
        auto lead = static_cast<unsigned char>(source[i]);
        if (lead >= 0xF0 && lead <= 0xF4) {
            size_t end = i + 1;
            while (end < i + 4 && isContinuation(end)) {
                ++end;
            }
            i = end;
        } else if (lead == 0xED && i + 1 < source.size() &&
                   static_cast<unsigned char>(source[i + 1]) >= 0xA0 && isContinuation(i + 1)) {
            i += isContinuation(i + 2) ? 3 : 2;
        } else {
            out.push_back(source[i]);
            ++i;
        }
    }
    return out;
}

}  // namespace Sorvani::MiniGame::Coin
