#include "client/GameClient.h"

#include <string>

#include "purchasing/IapHandler.h"
#include "purchasing/ProductInfoList.h"
#include "purchasing/PurchasedProduct.h"

using namespace CoinShell;

namespace Sorvani::MiniGame::Coin {

void GameClient::ConnectPurchaseRelays() {
    auto* handler = IapHandler::I();
    if (!handler) {
        // A scene without purchasing has no outcomes to relay.
        return;
    }
    // The handler may outlive this client at the end of a scene, so each relay checks the client.
    auto relay = [self = Engine::WeakRef<GameClient>(this)](auto member) {
        return [self, member](const auto&... args) {
            if (auto* client = self.Get()) {
                (client->*member)(args...);
            }
        };
    };
    handler->onFinishInitialize = relay(&GameClient::RelayFinishInitialize);
    handler->onInitializeFailed = relay(&GameClient::RelayInitializeFailed);
    handler->onStartPurchaseError = relay(&GameClient::RelayStartPurchaseError);
    handler->onPurchaseFailed = relay(&GameClient::RelayPurchaseFailed);
    handler->onFoundRemainProduct = relay(&GameClient::RelayFoundRemainProduct);
    handler->onForwardRemainPurchaseError = relay(&GameClient::RelayForwardRemainPurchaseError);
    handler->onDeposit = relay(&GameClient::RelayDeposit);
}

void GameClient::RelayFinishInitialize(const std::vector<Engine::Store::StoreProduct>& products) {
    ProductInfoList list;
    list.productInfos.reserve(products.size());
    for (const auto& product : products) {
        list.productInfos.emplace_back(product);
    }
    SendWebViewMessage("IapInitializeFinished", Engine::Json::Serialize(list));
}

void GameClient::RelayInitializeFailed(const std::string& message) {
    SendWebViewMessage("IapInitializeFailed", message);
}

void GameClient::RelayStartPurchaseError(std::int32_t code, const std::string& /*message*/) {
    SendWebViewMessage("IapStartPurchseFailed", std::to_string(code));
}

void GameClient::RelayPurchaseFailed(const std::string& /*productId*/, std::int32_t code) {
    SendWebViewMessage("IapPurchseFailed", std::to_string(code));
}

void GameClient::RelayFoundRemainProduct(const std::string& productId) {
    SendWebViewMessage("IapFoundRemainProduct", productId);
}

void GameClient::RelayForwardRemainPurchaseError(std::int32_t code, const std::string& /*message*/) {
    SendWebViewMessage("IapForwardRemainPurchaseFailed", std::to_string(code));
}

void GameClient::RelayDeposit(const Engine::Store::StoreProduct& product,
                              const std::optional<std::string>& option) {
    // A deposit that the page did not run is not a delivery: the handler offers it again. The
    // handler is looked up when the answer comes, as it may be gone by then.
    SendWebViewMessage("IapDepositItem", Engine::Json::Serialize(PurchasedProduct(product, option)),
                       [transaction = product.transactionID](Platform::ScriptOutcome outcome) {
                           if (auto* purchasing = IapHandler::I();
                               purchasing && outcome != Platform::ScriptOutcome::Ran) {
                               purchasing->OnDepositNotDelivered(transaction);
                           }
                       });
}
}  // namespace Sorvani::MiniGame::Coin
