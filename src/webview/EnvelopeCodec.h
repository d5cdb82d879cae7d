#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "storage/Game.h"

namespace Sorvani::MiniGame::Coin {

// The page envelope's JSON text: {"key":"<key>","value":[<one decimal number per byte>]}, compact,
// exactly as the record serializer writes it. Every message passes through here, and a value is
// mostly an array of numbers, so both directions have a dedicated path; only texts that are not in
// the compact form fall back to the generic JSON parser.
class EnvelopeCodec {
public:
    // The longest envelope text read. The largest message is the page's save text, whose bytes take
    // up to four characters each; this leaves room for a save text of 16 MiB while a runaway page
    // cannot make the shell hold an unbounded copy of what it sent.
    static constexpr std::size_t MAX_TEXT_BYTES = std::size_t{64} << 20;
    // The deepest nesting of arrays and objects the generic parser follows. A valid envelope needs
    // two levels; the limit only bounds the parser's work on hostile texts.
    static constexpr std::size_t MAX_DEPTH = 64;

    static std::string Encode(std::string_view key, std::span<const std::uint8_t> value);
    static std::string Encode(const Game::BytesKeyValuePair& envelope) {
        return Encode(envelope.key, envelope.value);
    }
    static std::string Encode(std::string_view key, std::string_view valueBytes) {
        return Encode(key,
                      std::span(reinterpret_cast<const std::uint8_t*>(valueBytes.data()), valueBytes.size()));
    }

    // Appends the same text as Encode to out, which grows once, to the exact size: a caller that
    // reserves EncodedSize (and what it appends after) first copies nothing again.
    static void AppendEncoded(std::string& out, std::string_view key, std::span<const std::uint8_t> value);
    static void AppendEncoded(std::string& out, std::string_view key, std::string_view valueBytes) {
        AppendEncoded(out, key, AsBytes(valueBytes));
    }
    // The length of Encode's text.
    static std::size_t EncodedSize(std::string_view key, std::span<const std::uint8_t> value);
    static std::size_t EncodedSize(std::string_view key, std::string_view valueBytes) {
        return EncodedSize(key, AsBytes(valueBytes));
    }

    // Reads any valid JSON envelope. An absent or null key gives the empty key, an absent or null value
    // no bytes. Throws Engine::Json::JsonError when the text is not JSON, not an object, the key is not
    // a text, the value is not an array of integers from 0 to 255, the text is longer than
    // MAX_TEXT_BYTES or it nests deeper than MAX_DEPTH.
    static Game::BytesKeyValuePair Decode(std::string_view json);

    // The generic parser alone, without the compact fast path; the same results and failures.
    static Game::BytesKeyValuePair DecodeGeneric(std::string_view json);

    // The readers of the compact form's numbers: 64 characters at a time with AVX-512 (VBMI2), AVX2
    // or SSE2, or one character at a time. Decode takes the first that this machine runs.
    enum class Reader { Avx512, Avx2, Sse2, Exact };
    static bool Runs(Reader reader);
    // Decode with the given reader, so that tests can hold the readers against each other; the same
    // results and failures as Decode. A reader this machine does not run reads as Exact.
    static Game::BytesKeyValuePair DecodeWith(std::string_view json, Reader reader);

private:
    static std::span<const std::uint8_t> AsBytes(std::string_view text) {
        return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
    }
    // The characters of the value's numbers and the commas between them.
    static std::size_t ValueSize(std::span<const std::uint8_t> value);
};

}  // namespace Sorvani::MiniGame::Coin
