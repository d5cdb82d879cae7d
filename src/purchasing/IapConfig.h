#pragma once

#include <optional>
#include <string>

namespace Sorvani::MiniGame::Coin {

// Keeps the option of the gacha products in the stored settings, so that it survives a restart.
// "IapGachaOption" holds the option of the latest purchase started, as in earlier versions; each
// delivered transaction also keeps its own under "IapGachaOption:<transaction identifier>", so that
// several open purchases each keep theirs. The option of the latest purchase started of each product
// is also kept under "IapGachaOption@<product identifier>" until the next purchase of that product: a
// transaction whose own key could not be written reads it, which neither a purchase of another
// product nor the confirmation of another transaction without a key (paid elsewhere) replaces.
class IapConfig {
    struct ProductIds {
        std::string gacha;
        std::string gacha10;
        std::string campaignGacha10;
    };
    static inline ProductIds productIds_;

public:
    // The store identifiers of the gacha products, set by the app's configuration with Configure.
    // An identifier that was never set matches no product.
    static inline const std::string& PRODUCT_ID_GACHA = productIds_.gacha;
    static inline const std::string& PRODUCT_ID_GACHA_10 = productIds_.gacha10;
    static inline const std::string& PRODUCT_ID_CAMPAIGN_GACHA10 = productIds_.campaignGacha10;

    static void Configure(std::string gacha, std::string gacha10, std::string campaignGacha10);

    static bool IsGachaProduct(const std::optional<std::string>& productId);

    // The stored option of the latest purchase ("0" before any) for a gacha product; nothing for any
    // other product.
    static std::optional<std::string> GetPurchaseOption(const std::optional<std::string>& productId);
    // The option of one transaction of a gacha product: its own, or, for a transaction without one
    // (stored by an earlier version, or whose write failed), that of the latest purchase of the
    // product, else of any product. Nothing for any other product.
    static std::optional<std::string> GetPurchaseOption(const std::optional<std::string>& productId,
                                                        const std::string& transactionId);
    // Stores the option of a gacha product's purchase and writes the settings to disk at once. With
    // keepProductOption the product's own latest option is left as it is: an earlier transaction of
    // the product whose key could not be written still reads it.
    static void SetGachaPurchaseOption(const std::optional<std::string>& productId,
                                       const std::string& gachaId, bool keepProductOption = false);
    // Stores the option of a delivered transaction of a gacha product and writes it to disk at once.
    static void SetTransactionOption(const std::optional<std::string>& productId,
                                     const std::string& transactionId, const std::string& gachaId);
    // Resets the option of a gacha product to "0"; the value reaches the disk with the next write.
    static void FinishPurchase(const std::optional<std::string>& productId);
    // Forgets the option of a confirmed transaction and resets that of the latest purchase.
    static void FinishPurchase(const std::optional<std::string>& productId, const std::string& transactionId);

    // The stored key of a transaction's option.
    static std::string TransactionOptionKey(const std::string& transactionId);
    static std::string ProductOptionKey(const std::string& productId);

private:
    static constexpr const char* GACHA_OPTION_KEY = "IapGachaOption";
};

}  // namespace Sorvani::MiniGame::Coin
