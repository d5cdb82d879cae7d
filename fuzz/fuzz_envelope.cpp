// Envelope decoding: whatever the page sends, a decoded envelope re-encodes to a text that decodes to
// the same record, and the compact fast path agrees with the generic parser on every text either
// accepts.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "engine/Json.h"
#include "storage/Game.h"
#include "webview/EnvelopeCodec.h"

using Sorvani::MiniGame::Coin::EnvelopeCodec;
using Sorvani::MiniGame::Coin::Game::BytesKeyValuePair;

namespace {

template <typename Decoder>
std::optional<BytesKeyValuePair> TryDecode(Decoder decode, std::string_view text) {
    try {
        return decode(text);
    } catch (const Engine::Json::JsonError&) {
        return std::nullopt;
    }
}

bool Same(const BytesKeyValuePair& a, const BytesKeyValuePair& b) {
    return a.key == b.key && a.value == b.value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto decoded = TryDecode(EnvelopeCodec::Decode, text);
    auto generic = TryDecode(EnvelopeCodec::DecodeGeneric, text);
    if (decoded.has_value() != generic.has_value()) {
        std::abort();
    }
    if (!decoded) {
        return 0;
    }
    if (!Same(*decoded, *generic)) {
        std::abort();
    }
    auto again = TryDecode(EnvelopeCodec::Decode, EnvelopeCodec::Encode(*decoded));
    if (!again || !Same(*again, *decoded)) {
        std::abort();
    }
    return 0;
}
