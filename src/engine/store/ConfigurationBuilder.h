#pragma once

#include <string>
#include <vector>

#include "engine/store/PurchasingModule.h"
#include "engine/store/StoreProduct.h"

namespace CoinShell::Engine::Store {

// The catalogue request: the products to ask the store for, over a standard module and any
// further modules.
class ConfigurationBuilder {
public:
    explicit ConfigurationBuilder(StandardPurchasingModule& module,
                                  std::vector<PurchasingModule*> furtherModules = {})
        : module_(&module), furtherModules_(std::move(furtherModules)) {}

    // Adds a product; without a store-specific identifier the store knows it by its identifier.
    ConfigurationBuilder& AddProduct(const std::string& id, ProductType type,
                                     const std::string& storeSpecificId = {}) {
        products_.push_back({id, storeSpecificId.empty() ? id : storeSpecificId, type});
        return *this;
    }

    StandardPurchasingModule& Module() const { return *module_; }
    const std::vector<PurchasingModule*>& FurtherModules() const { return furtherModules_; }
    const std::vector<ProductDefinition>& Products() const { return products_; }

private:
    StandardPurchasingModule* module_;
    std::vector<PurchasingModule*> furtherModules_;
    std::vector<ProductDefinition> products_;
};

}  // namespace CoinShell::Engine::Store
