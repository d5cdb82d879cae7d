#include "client/GameClient.h"

#include <stdexcept>
#include <string_view>
#include <unordered_map>

#include "engine/Log.h"
#include "purchasing/GachaPurchaseProductInfo.h"
#include "purchasing/IapHandler.h"
#include "purchasing/ProductIdList.h"

using namespace CoinShell;

namespace Sorvani::MiniGame::Coin {

namespace {
// The scene's purchase handler; a page request without one fails in the bridge's guarded block.
IapHandler& Purchasing() {
    auto* handler = IapHandler::I();
    if (!handler) {
        throw std::logic_error("the scene holds no live IapHandler");
    }
    return *handler;
}
}  // namespace

void GameClient::OnWebContentMessage(const std::string& key, const std::string& value) {
    using Row = void (*)(GameClient&, const std::string& key, const std::string& value);
    static const std::unordered_map<std::string_view, Row> ROWS = {
        {"IapInitialize",
         [](GameClient&, const std::string&, const std::string& v) {
             // Parsed before the handler is reached, so a request that is not the record calls nothing.
             auto request = Engine::Json::Deserialize<ProductIdList>(v);
             Purchasing().InitializeIap(request.productIds);
         }},
        {"IapPurchaseProduct",
         [](GameClient&, const std::string&, const std::string& v) {
             auto request = Engine::Json::Deserialize<GachaPurchaseProductInfo>(v);
             Purchasing().PurchaseProduct(request.productId, std::to_string(request.gachaId));
         }},
        {"IapCancelProduct",
         [](GameClient&, const std::string&, const std::string&) { Purchasing().CancelPurchase(); }},
        {"IapForwardRemainPurchase",
         [](GameClient&, const std::string&, const std::string&) { Purchasing().ForwardRemainPurchase(); }},
        {"IapConfirmProduct", [](GameClient&, const std::string&,
                                 const std::string& v) { Purchasing().ConfirmPendingPurchase(v); }},
        {"GetSaveData", [](GameClient& c, const std::string&, const std::string&) { c.GetSaveData(); }},
        {"SetSaveData",
         [](GameClient& c, const std::string& k, const std::string& v) { c.SetSaveData(k, v); }},
        {"DeleteSaveData",
         [](GameClient& c, const std::string& k, const std::string& v) { c.DeleteSaveData(k, v); }},
        {"GameStatus", [](GameClient& c, const std::string&, const std::string& v) { c.SetGameStatus(v); }},
        {"JumpUrl", [](GameClient& c, const std::string&, const std::string& v) { c.OpenLink(v); }},
        {"SorvaniConnect", [](GameClient& c, const std::string&, const std::string& v) { c.OpenLink(v); }},
    };
    // A page that speaks can receive: what was held reaches it before the answer.
    ReleaseHeldNotices();
    // The log composes a line only as far as it writes it, and a save's value runs to megabytes.
    Engine::Log::InfoJoined({"OnWebContentMessage: ", key, " ", value});
    if (auto row = ROWS.find(key); row != ROWS.end()) {
        row->second(*this, key, value);
    }
}
}  // namespace Sorvani::MiniGame::Coin
