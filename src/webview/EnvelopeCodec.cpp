#include "webview/EnvelopeCodec.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "engine/Json.h"
#include "engine/Utf8.h"

namespace Sorvani::MiniGame::Coin {

namespace {

constexpr std::string_view KEY_HEAD = R"({"key":")";
constexpr std::string_view VALUE_HEAD = R"(","value":[)";
constexpr std::string_view TAIL = "]}";

// Each byte's decimal text followed by a comma, padded to four characters so that one fixed-size
// copy writes it; the length says how far to advance.
struct Decimal {
    char text[4];
    std::uint8_t length;
};

constexpr std::array<Decimal, 256> MakeDecimals() {
    std::array<Decimal, 256> table{};
    for (int b = 0; b < 256; ++b) {
        Decimal d{{',', ',', ',', ','}, 0};
        if (b >= 100) {
            d.text[0] = static_cast<char>('0' + b / 100);
            d.text[1] = static_cast<char>('0' + b / 10 % 10);
            d.text[2] = static_cast<char>('0' + b % 10);
            d.length = 4;
        } else if (b >= 10) {
            d.text[0] = static_cast<char>('0' + b / 10);
            d.text[1] = static_cast<char>('0' + b % 10);
            d.length = 3;
        } else {
            d.text[0] = static_cast<char>('0' + b);
            d.length = 2;
        }
        table[static_cast<size_t>(b)] = d;
    }
    return table;
}

constexpr std::array<Decimal, 256> DECIMALS = MakeDecimals();

// The JSON string escapes the record serializer writes: the two mandatory ones, the short forms of
// the common control characters and \u00XX with lower-case hex for the rest.
void AppendEscapedKey(std::string& out, std::string_view key) {
    static constexpr char HEX[] = "0123456789abcdef";
    for (char c : key) {
        auto u = static_cast<unsigned char>(c);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (u < 0x20) {
                    out += "\\u00";
                    out += HEX[u >> 4];
                    out += HEX[u & 0xF];
                } else {
                    out += c;
                }
        }
    }
}

void CheckLength(std::string_view json) {
    if (json.size() > EnvelopeCodec::MAX_TEXT_BYTES) {
        throw Engine::Json::JsonError("Envelope refused: " + std::to_string(json.size()) +
                                      " bytes exceed the limit of " +
                                      std::to_string(EnvelopeCodec::MAX_TEXT_BYTES));
    }
}

}  // namespace

std::string EnvelopeCodec::Encode(std::string_view key, std::span<const std::uint8_t> value) {
    std::string out;
    AppendEncoded(out, key, value);
    return out;
}

std::size_t EnvelopeCodec::EncodedSize(std::string_view key, std::span<const std::uint8_t> value) {
    std::string escaped;
    AppendEscapedKey(escaped, key);
    return KEY_HEAD.size() + escaped.size() + VALUE_HEAD.size() + ValueSize(value) + TAIL.size();
}

std::size_t EnvelopeCodec::ValueSize(std::span<const std::uint8_t> value) {
    // Digits and commas, counted apart: a loop without branches that the compiler runs on many bytes
    // at once.
    std::size_t digits = 0;
    for (std::uint8_t b : value) {
        digits += 1 + static_cast<std::size_t>(b >= 10) + static_cast<std::size_t>(b >= 100);
    }
    return value.empty() ? 0 : digits + value.size() - 1;
}

void EnvelopeCodec::AppendEncoded(std::string& out, std::string_view key,
                                  std::span<const std::uint8_t> value) {
    std::string escaped;
    AppendEscapedKey(escaped, key);
    const size_t start = out.size();
    // Sized exactly: a text of megabytes then takes no more memory than it needs, and a caller that
    // reserved its tail too copies nothing again.
    out.resize(start + KEY_HEAD.size() + escaped.size() + VALUE_HEAD.size() + ValueSize(value) + TAIL.size());
    char* p = out.data() + start;
    for (std::string_view piece : {KEY_HEAD, std::string_view(escaped), VALUE_HEAD}) {
        std::memcpy(p, piece.data(), piece.size());
        p += piece.size();
    }
    if (!value.empty()) {
        // Every number but the last is written with its comma as four characters at once, which the
        // next number or the tail overwrites: at least three characters always follow it.
        for (std::uint8_t b : value.first(value.size() - 1)) {
            std::memcpy(p, DECIMALS[b].text, 4);
            p += DECIMALS[b].length;
        }
        const Decimal& last = DECIMALS[value.back()];
        std::memcpy(p, last.text, last.length - 1u);
        p += last.length - 1u;
    }
    std::memcpy(p, TAIL.data(), TAIL.size());
}

Game::BytesKeyValuePair EnvelopeCodec::Decode(std::string_view json) {
    CheckLength(json);
    const char* p = json.data();
    const char* end = p + json.size();
    if (json.size() < KEY_HEAD.size() + VALUE_HEAD.size() + TAIL.size() || !json.starts_with(KEY_HEAD)) {
        return DecodeGeneric(json);
    }
    p += KEY_HEAD.size();
    const char* keyStart = p;
    while (p < end && *p != '"' && *p != '\\' && static_cast<unsigned char>(*p) >= 0x20) {
        ++p;
    }
    std::string_view key(keyStart, static_cast<size_t>(p - keyStart));
    if (static_cast<size_t>(end - p) < VALUE_HEAD.size() + TAIL.size() ||
        std::memcmp(p, VALUE_HEAD.data(), VALUE_HEAD.size()) != 0 || !Engine::Utf8::IsValid(key)) {
        return DecodeGeneric(json);
    }
    p += VALUE_HEAD.size();

    Game::BytesKeyValuePair envelope;
    envelope.key.assign(key);
    // Each number but the last is followed by a comma: counting them costs less than the memory that
    // the bound of two characters per number would leave unused in a value of megabytes. The bound
    // still holds for a text of commas alone.
    // An empty value, as a "GetSaveData" request has, takes no memory.
    if (*p == ']') {
        ++p;
    } else {
        const auto rest = static_cast<size_t>(end - p);
        envelope.value.resize(std::min(static_cast<size_t>(std::count(p, end, ',')), rest / 2) + 1);
        std::uint8_t* w = envelope.value.data();
        while (true) {
            if (p >= end) {
                return DecodeGeneric(json);
            }
            unsigned v = static_cast<unsigned char>(*p) - unsigned{'0'};
            if (v > 9) {
                return DecodeGeneric(json);
            }
            ++p;
            // A leading zero stands alone; anything after it is not compact JSON.
            if (v != 0 && p < end) {
                unsigned d = static_cast<unsigned char>(*p) - unsigned{'0'};
                if (d <= 9) {
                    v = v * 10 + d;
                    ++p;
                    if (p < end) {
                        d = static_cast<unsigned char>(*p) - unsigned{'0'};
                        if (d <= 9) {
                            v = v * 10 + d;
                            ++p;
                        }
                    }
                }
            }
            if (v > 255 || p >= end) {
                return DecodeGeneric(json);
            }
            *w++ = static_cast<std::uint8_t>(v);
            if (*p == ',') {
                ++p;
            } else if (*p == ']') {
                ++p;
                break;
            } else {
                return DecodeGeneric(json);
            }
        }
        envelope.value.resize(static_cast<size_t>(w - envelope.value.data()));
    }
    if (end - p != 1 || *p != '}') {
        return DecodeGeneric(json);
    }
    return envelope;
}

Game::BytesKeyValuePair EnvelopeCodec::DecodeGeneric(std::string_view json) {
    CheckLength(json);
    boost::json::parse_options options;
    options.max_depth = MAX_DEPTH;
    boost::system::error_code ec;
    boost::json::value parsed =
        boost::json::parse(boost::json::string_view(json.data(), json.size()), ec, {}, options);
    if (ec == boost::json::error::too_deep) {
        throw Engine::Json::JsonError("Envelope refused: nested deeper than " + std::to_string(MAX_DEPTH) +
                                      " levels");
    }
    if (ec) {
        throw Engine::Json::JsonError("invalid JSON: " + ec.message());
    }
    if (!parsed.is_object()) {
        Engine::Json::Fail("", "an object");
    }
    const auto& object = parsed.get_object();
    Game::BytesKeyValuePair envelope;
    if (const auto* key = object.if_contains("key"); key && !key->is_null()) {
        envelope.key = Engine::Json::FromValue<std::string>(*key, "key");
    }
    if (const auto* value = object.if_contains("value"); value && !value->is_null()) {
        envelope.value = Engine::Json::FromValue<std::vector<std::uint8_t>>(*value, "value");
    }
    return envelope;
}

}  // namespace Sorvani::MiniGame::Coin
