#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace CoinShell::Engine::Store {

// The kinds of store product. The values are the store's own.
enum class ProductType { Consumable = 0, NonConsumable = 1, Subscription = 2 };

// The member name of a product type ("Consumable", ...).
std::string_view ToString(ProductType type);

// What identifies a catalogue entry: the identifier the app uses, the identifier the store
// publishes it under (the same unless given), and its kind.
struct ProductDefinition {
    std::string id;
    std::string storeSpecificId;
    ProductType type = ProductType::Consumable;

    // The record's text form, as the store writes it to logs.
    std::string ToString() const;
};

// The store's localized texts of a product and its price as a decimal amount.
struct ProductMetadata {
    std::string localizedTitle;
    std::string localizedDescription;
    std::string localizedPriceString;
    std::string isoCurrencyCode;
    double localizedPrice = 0;
};

// The store's record of a catalogue entry or of a delivery. A delivery carries the transaction
// identifier and the receipt of that transaction; a catalogue entry carries those of a transaction
// that is still open for it, if the store shows one, and never those of a confirmed one.
struct StoreProduct {
    ProductDefinition definition;
    bool availableToPurchase = false;
    ProductMetadata metadata;
    std::string transactionID;
    std::optional<std::string> receipt;

    // A receipt is present and not empty.
    bool hasReceipt() const { return receipt.has_value() && !receipt->empty(); }
};

}  // namespace CoinShell::Engine::Store
