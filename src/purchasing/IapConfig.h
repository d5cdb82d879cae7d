#pragma once

#include <optional>
#include <string>

namespace Sorvani::MiniGame::Coin {

// Keeps the option of the gacha products in the stored settings, so that it survives a restart.
// The three gacha products share one stored slot.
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

    // The stored option ("0" before any) for a gacha product; nothing for any other product.
    static std::optional<std::string> GetPurchaseOption(const std::optional<std::string>& productId);
    // Stores the option of a gacha product and writes the settings to disk at once.
    static void SetGachaPurchaseOption(const std::optional<std::string>& productId,
                                       const std::string& gachaId);
    // Resets the option of a gacha product to "0"; the value reaches the disk with the next write.
    static void FinishPurchase(const std::optional<std::string>& productId);

private:
    static constexpr const char* GACHA_OPTION_KEY = "IapGachaOption";
    static bool IsGachaProduct(const std::optional<std::string>& productId);
};

}  // namespace Sorvani::MiniGame::Coin
