/*
 * Flattens a store product's definition and metadata into text fields; the numeric price becomes
 * text through the platform's culture, so building one from a store product goes through the
 * engine runtime.
 */
#include "purchasing/ProductInfo.h"

#include "engine/Runtime.h"

using namespace CoinShell;

namespace Sorvani::MiniGame::Coin {

ProductInfo::ProductInfo(const Engine::Store::StoreProduct& product)
    : productId(product.definition.id),
      localizedTitle(product.metadata.localizedTitle),
      localizedDescription(product.metadata.localizedDescription),
      localizedPriceString(product.metadata.localizedPriceString),
      isoCurrencyCode(product.metadata.isoCurrencyCode),
      localizedPrice(PriceText(product.metadata.localizedPrice)) {}

std::string ProductInfo::PriceText(double amount) {
    return Engine::Runtime::Require().GetPlatform().GetCulture().FormatNumber(amount);
}

}  // namespace Sorvani::MiniGame::Coin
