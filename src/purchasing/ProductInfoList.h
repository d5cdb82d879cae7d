#pragma once

#include <vector>

#include "engine/Json.h"
#include "purchasing/ProductInfo.h"

namespace Sorvani::MiniGame::Coin {

// The catalogue sent to the page, in the store's order.
struct ProductInfoList {
    std::vector<ProductInfo> productInfos;

    ProductInfoList() = default;
    explicit ProductInfoList(std::vector<ProductInfo> infos) : productInfos(std::move(infos)) {}
};
BOOST_DESCRIBE_STRUCT(ProductInfoList, (), (productInfos))

}  // namespace Sorvani::MiniGame::Coin
