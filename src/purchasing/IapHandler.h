#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/StoreFailure.h"
#include "platform/StoreProduct.h"
#include "util/Singleton.h"

namespace Sorvani::MiniGame::Coin {

class IapManager;

// The page-facing side of purchasing: checks the page's purchase requests, drives IapManager, keeps
// the option of a purchase, holds the deliveries the page has not confirmed yet and reports every
// outcome through its callbacks (an unset callback drops its event).
class IapHandler : public Singleton<IapHandler> {
    // Tests read and arrange the purchase state through this peer.
    friend struct IapHandlerTestPeer;

    std::vector<Engine::StoreProduct> products;
    std::optional<Engine::StoreProduct> remainProduct;
    std::optional<Engine::StoreProduct> purchasedProduct;
    std::optional<std::string> paymentOption;
    bool isRestoreProccessing = false;

public:
    std::function<void(const std::string& message)> onInitializeFailed;
    std::function<void(const std::vector<Engine::StoreProduct>& products)> onFinishInitialize;
    std::function<void(const std::string& productId)> onFoundRemainProduct;
    std::function<void(std::int32_t errorCode, const std::string& message)> onStartPurchaseError;
    std::function<void(const std::string& productId, std::int32_t errorCode)> onPurchaseFailed;
    std::function<void(std::int32_t errorCode, const std::string& message)> onForwardRemainPurchaseError;
    std::function<void(const Engine::StoreProduct& product, const std::optional<std::string>& option)>
        onDeposit;

    void InitializeIap(const std::vector<std::string>& productIds);
    void PurchaseProduct(const std::string& productId, const std::string& option);
    void ForwardRemainPurchase();
    void CancelPurchase();
    void ConfirmPendingPurchase(const std::string& productId);

    // The first catalogue entry with this identifier; nothing for an absent or empty identifier.
    std::optional<Engine::StoreProduct> GetProductFromId(const std::optional<std::string>& productId) const;
    void SetPurchasedProduct(std::optional<Engine::StoreProduct> product) {
        purchasedProduct = std::move(product);
    }
    void SetRemainProduct(std::optional<Engine::StoreProduct> product) { remainProduct = std::move(product); }

protected:
    void Awake() override;

private:
    void OnCompleteIapInitialize(const std::vector<Engine::StoreProduct>& storeProducts);
    void OnInitializeFailed(const std::string& message);
    void OnPurchasedProduct(const Engine::StoreProduct& product);
    void OnRemainProduct(const Engine::StoreProduct& processedProduct);
    void OnPurchaseFailed(const Engine::StoreProduct& product, Engine::PurchaseFailureReason reason);
    void FinishPurchase();
    // The live store manager; a std::logic_error when the scene holds none.
    static IapManager& Manager();
};

}  // namespace Sorvani::MiniGame::Coin
