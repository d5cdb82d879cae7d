#include "engine/store/StoreProduct.h"

namespace CoinShell::Engine::Store {

std::string_view ToString(ProductType type) {
    switch (type) {
        case ProductType::Consumable:
            return "Consumable";
        case ProductType::NonConsumable:
            return "NonConsumable";
        case ProductType::Subscription:
            return "Subscription";
    }
    return "Unknown";
}

std::string ProductDefinition::ToString() const {
    return "ProductDefinition(id: " + id + ", storeSpecificId: " + storeSpecificId +
           ", type: " + std::string(Engine::Store::ToString(type)) + ")";
}

}  // namespace CoinShell::Engine::Store
