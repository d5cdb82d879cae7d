#pragma once

#include <cstdint>
#include <string>

#include "engine/Json.h"

namespace Sorvani::MiniGame::Coin {

// The page's purchase request: the product to buy and the gacha it is for.
struct GachaPurchaseProductInfo {
    std::string productId;
    std::int32_t gachaId = 0;

    GachaPurchaseProductInfo() = default;
    GachaPurchaseProductInfo(std::string id, std::int32_t gacha) : productId(std::move(id)), gachaId(gacha) {}
};
BOOST_DESCRIBE_STRUCT(GachaPurchaseProductInfo, (), (productId, gachaId))

}  // namespace Sorvani::MiniGame::Coin
