#pragma once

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
    static std::string Encode(std::string_view key, std::span<const std::uint8_t> value);
    static std::string Encode(const Game::BytesKeyValuePair& envelope) {
        return Encode(envelope.key, envelope.value);
    }
    static std::string Encode(std::string_view key, std::string_view valueBytes) {
        return Encode(key,
                      std::span(reinterpret_cast<const std::uint8_t*>(valueBytes.data()), valueBytes.size()));
    }

    // Reads any valid JSON envelope. An absent or null key gives the empty key, an absent or null value
    // no bytes. Throws Engine::Json::JsonError when the text is not JSON, not an object, the key is not
    // a text, or the value is not an array of integers from 0 to 255.
    static Game::BytesKeyValuePair Decode(std::string_view json);

private:
    static Game::BytesKeyValuePair DecodeGeneric(std::string_view json);
};

}  // namespace Sorvani::MiniGame::Coin
