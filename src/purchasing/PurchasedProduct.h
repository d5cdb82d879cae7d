#pragma once

#include <optional>
#include <string>

#include "engine/Json.h"
#include "engine/store/StoreProduct.h"

namespace Sorvani::MiniGame::Coin {

// A delivery for the page to credit. A missing receipt or option is written as null.
struct PurchasedProduct {
    std::string productId;
    std::string transactionID;
    std::optional<std::string> receipt;
    std::optional<std::string> option;

    PurchasedProduct() = default;
    PurchasedProduct(const CoinShell::Engine::Store::StoreProduct& product,
                     std::optional<std::string> purchaseOption)
        : productId(product.definition.id),
          transactionID(product.transactionID),
          receipt(product.receipt),
          option(std::move(purchaseOption)) {}
};
BOOST_DESCRIBE_STRUCT(PurchasedProduct, (), (productId, transactionID, receipt, option))

}  // namespace Sorvani::MiniGame::Coin
