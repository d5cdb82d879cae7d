#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/store/StoreProduct.h"

namespace CoinShell::Engine::Store {

class StoreService;

// The catalogue and the purchase operations of an initialised store. It belongs to the service.
class StoreController {
public:
    explicit StoreController(StoreService& service) : service_(service) {}
    StoreController(const StoreController&) = delete;
    StoreController& operator=(const StoreController&) = delete;

    // Every catalogue entry in the store's order, available for purchase or not.
    const std::vector<StoreProduct>& AllProducts() const;
    // The entry with this catalogue identifier, or none.
    std::optional<StoreProduct> WithId(const std::string& productId) const;
    // Starts a purchase; the outcome reaches the listener on a later frame.
    void InitiatePurchase(const StoreProduct& product);
    void InitiatePurchase(const std::string& productId);
    // Closes the open transaction of a delivery that the listener answered as pending.
    void ConfirmPendingPurchase(const StoreProduct& product);

private:
    StoreService& service_;
};

}  // namespace CoinShell::Engine::Store
