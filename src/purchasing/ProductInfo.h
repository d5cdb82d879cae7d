#pragma once

#include <string>

#include "engine/Json.h"
#include "engine/store/StoreProduct.h"

namespace Sorvani::MiniGame::Coin {

// One catalogue entry as the page sees it.
struct ProductInfo {
    std::string productId;
    std::string localizedTitle;
    std::string localizedDescription;
    std::string localizedPriceString;
    std::string isoCurrencyCode;
    std::string localizedPrice;

    ProductInfo() = default;
    explicit ProductInfo(const CoinShell::Engine::Store::StoreProduct& product);

    // A price amount in the running platform's culture: its decimal separator, no grouping, no symbol.
    static std::string PriceText(double amount);
};
BOOST_DESCRIBE_STRUCT(ProductInfo, (),
                      (productId, localizedTitle, localizedDescription, localizedPriceString, isoCurrencyCode,
                       localizedPrice))

}  // namespace Sorvani::MiniGame::Coin
