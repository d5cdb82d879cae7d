#pragma once

#include <optional>
#include <string>
#include <utility>

namespace Sorvani::MiniGame::Coin {

// What a purchasing step that may be refused answers: it went ahead, or it was refused with the
// text that says why. Refusals in purchasing are values of this type, never exceptions; the handler
// turns them into IapErrorCode values for the page. There is deliberately no conversion to bool, so
// that no caller has to guess whether true means "went ahead" or "refused".
class [[nodiscard]] PurchaseOutcome {
public:
    static PurchaseOutcome WentAhead() { return PurchaseOutcome(std::nullopt); }
    static PurchaseOutcome Refused(std::string reason) { return PurchaseOutcome(std::move(reason)); }

    bool IsRefused() const { return reason_.has_value(); }
    // The refusal's text; empty for a step that went ahead.
    const std::string& Reason() const { return reason_ ? *reason_ : NO_REASON; }

    // Compares with a refusal text, or with nothing for a step that went ahead.
    friend bool operator==(const PurchaseOutcome& outcome, const std::optional<std::string>& refusal) {
        return outcome.reason_ == refusal;
    }

private:
    explicit PurchaseOutcome(std::optional<std::string> reason) : reason_(std::move(reason)) {}

    static inline const std::string NO_REASON;
    std::optional<std::string> reason_;
};

}  // namespace Sorvani::MiniGame::Coin
