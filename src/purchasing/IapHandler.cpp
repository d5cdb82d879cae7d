#include "purchasing/IapHandler.h"

#include <algorithm>
#include <stdexcept>

#include "platform/Application.h"
#include "platform/Log.h"
#include "purchasing/IapConfig.h"
#include "purchasing/IapErrorCode.h"
#include "purchasing/IapManager.h"

namespace Sorvani::MiniGame::Coin {

namespace {
constexpr const char* CONNECTION_NOT_FOUND = "connection not found.";
constexpr const char* REMAIN_NOT_FOUND = "remainPurchase not found.";
constexpr const char* REMAIN_PROCESSING = "remainPurchase is processing...";

std::int32_t Code(IapErrorCode code) {
    return static_cast<std::int32_t>(code);
}
}  // namespace

IapManager& IapHandler::Manager() {
    IapManager* manager = IapManager::I();
    if (!manager) {
        throw std::logic_error("the scene holds no live IapManager");
    }
    return *manager;
}

void IapHandler::Awake() {
    Singleton<IapHandler>::Awake();
    IapManager* manager = IapManager::I();
    if (!manager || I() != this) {
        // Without a live manager there is nothing to wire; a duplicate handler is being destroyed.
        return;
    }
    // The manager outlives no scene of its own: a handler destroyed before it must not be called.
    Engine::WeakRef<IapHandler> self(this);
    manager->onCompleteInitialize = [self](const std::vector<Engine::StoreProduct>& storeProducts) {
        if (self) {
            self->OnCompleteIapInitialize(storeProducts);
        }
    };
    manager->onInitializeFailed = [self](const std::string& message) {
        if (self) {
            self->OnInitializeFailed(message);
        }
    };
    manager->onPurchaseFailed = [self](const Engine::StoreProduct& product,
                                       Engine::PurchaseFailureReason reason) {
        if (self) {
            self->OnPurchaseFailed(product, reason);
        }
    };
    manager->onRemainProduct = [self](const Engine::StoreProduct& product) {
        if (self) {
            self->OnRemainProduct(product);
        }
    };
    manager->onPurchasedProduct = [self](const Engine::StoreProduct& product) {
        if (self) {
            self->OnPurchasedProduct(product);
        }
    };
}

void IapHandler::InitializeIap(const std::vector<std::string>& productIds) {
    if (productIds.empty()) {
        return;
    }
    Manager().Initialize(productIds);
}

void IapHandler::PurchaseProduct(const std::string& productId, const std::string& option) {
    IapManager& manager = Manager();
    if (Engine::Application::internetReachability() == Engine::NetworkReachability::NotReachable) {
        if (onStartPurchaseError) {
            onStartPurchaseError(Code(IapErrorCode::ConnectionError), CONNECTION_NOT_FOUND);
        }
        return;
    }
    if (auto refusal = manager.CanExecPurchaseProcess()) {
        if (onStartPurchaseError) {
            onStartPurchaseError(Code(IapErrorCode::IapStatusError), *refusal);
        }
        return;
    }
    if (remainProduct) {
        if (!isRestoreProccessing && onFoundRemainProduct) {
            onFoundRemainProduct(remainProduct->definition.id);
        }
        return;
    }
    if (auto refusal = manager.PurchaseItem(productId, option)) {
        if (onStartPurchaseError) {
            onStartPurchaseError(Code(IapErrorCode::ProductIdInvalid), *refusal);
        }
        return;
    }
    IapConfig::SetGachaPurchaseOption(productId, option);
    paymentOption = option;
    isRestoreProccessing = false;
}

void IapHandler::ForwardRemainPurchase() {
    if (!remainProduct) {
        Engine::Log::Info(REMAIN_NOT_FOUND);
        if (onForwardRemainPurchaseError) {
            onForwardRemainPurchaseError(Code(IapErrorCode::RemainPurchaseNotFound), REMAIN_NOT_FOUND);
        }
        return;
    }
    if (isRestoreProccessing) {
        Engine::Log::Info(REMAIN_PROCESSING);
        if (onForwardRemainPurchaseError) {
            onForwardRemainPurchaseError(Code(IapErrorCode::RestoreProcessing), REMAIN_PROCESSING);
        }
        return;
    }
    IapManager& manager = Manager();
    if (auto refusal = manager.CanExecPurchaseProcess()) {
        if (onForwardRemainPurchaseError) {
            onForwardRemainPurchaseError(Code(IapErrorCode::IapStatusError), *refusal);
        }
        return;
    }
    paymentOption = IapConfig::GetPurchaseOption(remainProduct->definition.id);
    manager.isPurchaseInProgress = true;
    isRestoreProccessing = true;
    if (onDeposit) {
        // A copy: the callback may confirm the product and so clear the held one.
        Engine::StoreProduct product = *remainProduct;
        std::optional<std::string> option = paymentOption;
        onDeposit(product, option);
    }
}

void IapHandler::CancelPurchase() {
    if (!remainProduct) {
        remainProduct = purchasedProduct;
    }
    purchasedProduct.reset();
    FinishPurchase();
}

void IapHandler::ConfirmPendingPurchase(const std::string& productId) {
    if (purchasedProduct && purchasedProduct->definition.id == productId) {
        Manager().ConfirmPendingPurchase(purchasedProduct);
        purchasedProduct.reset();
    } else if (remainProduct && remainProduct->definition.id == productId) {
        Manager().ConfirmPendingPurchase(remainProduct);
        remainProduct.reset();
    }
    IapConfig::FinishPurchase(productId);
}

std::optional<Engine::StoreProduct> IapHandler::GetProductFromId(
    const std::optional<std::string>& productId) const {
    if (!productId || productId->empty()) {
        return std::nullopt;
    }
    auto it = std::find_if(products.begin(), products.end(),
                           [&](const Engine::StoreProduct& p) { return p.definition.id == *productId; });
    if (it == products.end()) {
        return std::nullopt;
    }
    return *it;
}

void IapHandler::OnCompleteIapInitialize(const std::vector<Engine::StoreProduct>& storeProducts) {
    products = storeProducts;
    if (onFinishInitialize) {
        onFinishInitialize(products);
    }
}

void IapHandler::OnInitializeFailed(const std::string& message) {
    if (onInitializeFailed) {
        onInitializeFailed(message);
    }
}

void IapHandler::OnPurchasedProduct(const Engine::StoreProduct& product) {
    I()->purchasedProduct = product;
    if (onDeposit) {
        std::optional<std::string> option = paymentOption;
        onDeposit(product, option);
    }
}

void IapHandler::OnRemainProduct(const Engine::StoreProduct& processedProduct) {
    Engine::Log::Info("remain!");
    Engine::Log::Info(processedProduct.definition.ToString());
    I()->remainProduct = processedProduct;
}

void IapHandler::OnPurchaseFailed(const Engine::StoreProduct& product, Engine::PurchaseFailureReason reason) {
    IapErrorCode code = ErrorCodeOf(reason);
    if (reason != Engine::PurchaseFailureReason::UserCancelled && product.hasReceipt()) {
        I()->remainProduct = product;
    }
    FinishPurchase();
    if (onPurchaseFailed) {
        onPurchaseFailed(product.definition.id, Code(code));
    }
}

void IapHandler::FinishPurchase() {
    Manager().isPurchaseInProgress = false;
}

}  // namespace Sorvani::MiniGame::Coin
