// Envelope decoding: whatever the page sends, a decoded envelope re-encodes to a text that decodes to
// the same record, and each reader of the compact form agrees with the generic parser on every text
// either accepts.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "engine/Json.h"
#include "storage/Game.h"
#include "webview/EnvelopeCodec.h"

using namespace CoinShell;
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

bool Same(const std::optional<BytesKeyValuePair>& a, const std::optional<BytesKeyValuePair>& b) {
    return a.has_value() == b.has_value() && (!a || Same(*a, *b));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto generic = TryDecode(EnvelopeCodec::DecodeGeneric, text);
    if (!Same(TryDecode(EnvelopeCodec::Decode, text), generic)) {
        std::abort();
    }
    for (auto reader : {EnvelopeCodec::Reader::Avx512, EnvelopeCodec::Reader::Avx2,
                        EnvelopeCodec::Reader::Sse2, EnvelopeCodec::Reader::Exact}) {
        auto decode = [reader](std::string_view json) { return EnvelopeCodec::DecodeWith(json, reader); };
        if (!Same(TryDecode(decode, text), generic)) {
            std::abort();
        }
    }
    if (!generic) {
        return 0;
    }
    auto again = TryDecode(EnvelopeCodec::Decode, EnvelopeCodec::Encode(*generic));
    if (!again || !Same(*again, *generic)) {
        std::abort();
    }
    return 0;
}
