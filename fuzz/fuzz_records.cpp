// The purchase records the page sends: any text either fails with JsonError or reads as a record
// whose JSON reads back as the same record. The first byte picks the record type.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/Json.h"
#include "purchasing/GachaPurchaseProductInfo.h"
#include "purchasing/ProductIdList.h"

using namespace CoinShell;
using Sorvani::MiniGame::Coin::GachaPurchaseProductInfo;
using Sorvani::MiniGame::Coin::ProductIdList;

namespace {

bool Same(const ProductIdList& a, const ProductIdList& b) {
    return a.productIds == b.productIds;
}

bool Same(const GachaPurchaseProductInfo& a, const GachaPurchaseProductInfo& b) {
    return a.productId == b.productId && a.gachaId == b.gachaId;
}

template <typename T>
void RoundTrip(std::string_view text) {
    T record;
    try {
        record = Engine::Json::Deserialize<T>(text);
    } catch (const Engine::Json::JsonError&) {
        return;
    }
    if (!Same(Engine::Json::Deserialize<T>(Engine::Json::Serialize(record)), record)) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    if ((data[0] & 1) != 0) {
        RoundTrip<ProductIdList>(text);
    } else {
        RoundTrip<GachaPurchaseProductInfo>(text);
    }
    return 0;
}
