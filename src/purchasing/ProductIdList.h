#pragma once

#include <string>
#include <vector>

#include "engine/Json.h"

namespace Sorvani::MiniGame::Coin {

// The page's catalogue request: the store product identifiers to offer.
struct ProductIdList {
    std::vector<std::string> productIds;

    ProductIdList() = default;
    explicit ProductIdList(std::vector<std::string> ids) : productIds(std::move(ids)) {}
};
BOOST_DESCRIBE_STRUCT(ProductIdList, (), (productIds))

}  // namespace Sorvani::MiniGame::Coin
