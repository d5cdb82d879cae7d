/*
 * Keeps the option of a gacha purchase in the stored settings under a shared key, a key per
 * product and a key per transaction. Starting a purchase writes the shared key and usually the
 * product's, and a delivery writes the transaction's. Reading goes from the narrowest key to the
 * widest, and finishing resets the shared one. Calls for a product that is no gacha product read
 * and write nothing.
 */
#include "purchasing/IapConfig.h"

#include "engine/StoredSettings.h"

using namespace CoinShell;

namespace Sorvani::MiniGame::Coin {

namespace {
constexpr const char* NO_OPTION = "0";
}  // namespace

void IapConfig::Configure(std::string gacha, std::string gacha10, std::string campaignGacha10) {
    // Assigns into the existing struct, so the public identifier references, which are bound to
    // its strings, show the new values.
    productIds_ = {std::move(gacha), std::move(gacha10), std::move(campaignGacha10)};
}

bool IapConfig::IsGachaProduct(const std::optional<std::string>& productId) {
    // An identifier that was not configured is empty, so an empty productId would otherwise match
    // it.
    if (!productId || productId->empty()) {
        return false;
    }
    return *productId == PRODUCT_ID_GACHA || *productId == PRODUCT_ID_GACHA_10 ||
           *productId == PRODUCT_ID_CAMPAIGN_GACHA10;
}

std::string IapConfig::TransactionOptionKey(const std::string& transactionId) {
    return std::string(GACHA_OPTION_KEY) + ":" + transactionId;
}

// The "@" keeps products apart from transactions: an identifier "a" gives "IapGachaOption@a" here
// and "IapGachaOption:a" there.
std::string IapConfig::ProductOptionKey(const std::string& productId) {
    return std::string(GACHA_OPTION_KEY) + "@" + productId;
}

std::optional<std::string> IapConfig::GetPurchaseOption(const std::optional<std::string>& productId) {
    if (!IsGachaProduct(productId)) {
        return std::nullopt;
    }
    return Engine::StoredSettings::GetString(GACHA_OPTION_KEY, NO_OPTION);
}

std::optional<std::string> IapConfig::GetPurchaseOption(const std::optional<std::string>& productId,
                                                        const std::string& transactionId) {
    if (!IsGachaProduct(productId)) {
        return std::nullopt;
    }
    if (!transactionId.empty()) {
        if (auto own = Engine::StoredSettings::GetString(TransactionOptionKey(transactionId))) {
            return own;
        }
    }
    if (auto started = Engine::StoredSettings::GetString(ProductOptionKey(*productId))) {
        return started;
    }
    return Engine::StoredSettings::GetString(GACHA_OPTION_KEY, NO_OPTION);
}

void IapConfig::SetGachaPurchaseOption(const std::optional<std::string>& productId,
                                       const std::string& gachaId, bool keepProductOption) {
    if (!IsGachaProduct(productId)) {
        return;
    }
    if (!keepProductOption) {
        Engine::StoredSettings::SetString(ProductOptionKey(*productId), gachaId);
    }
    // Written even when the product's key is kept, so the shared key follows the purchase started
    // last.
    Engine::StoredSettings::SetString(GACHA_OPTION_KEY, gachaId);
    Engine::StoredSettings::Save();
}

void IapConfig::SetTransactionOption(const std::optional<std::string>& productId,
                                     const std::string& transactionId, const std::string& gachaId) {
    if (!IsGachaProduct(productId) || transactionId.empty()) {
        return;
    }
    Engine::StoredSettings::SetString(TransactionOptionKey(transactionId), gachaId);
    Engine::StoredSettings::Save();
}

void IapConfig::FinishPurchase(const std::optional<std::string>& productId) {
    if (!IsGachaProduct(productId)) {
        return;
    }
    Engine::StoredSettings::SetString(GACHA_OPTION_KEY, NO_OPTION);
}

void IapConfig::FinishPurchase(const std::optional<std::string>& productId,
                               const std::string& transactionId) {
    if (!IsGachaProduct(productId)) {
        return;
    }
    // The product's own key stays, as another transaction of the product without a key may still
    // read it.
    if (!transactionId.empty()) {
        Engine::StoredSettings::DeleteKey(TransactionOptionKey(transactionId));
    }
    Engine::StoredSettings::SetString(GACHA_OPTION_KEY, NO_OPTION);
}

}  // namespace Sorvani::MiniGame::Coin
