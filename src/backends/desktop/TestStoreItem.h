#pragma once

#include <string>

namespace CoinShell::Backends::Desktop {

// A product the test store sells, as the configuration describes it.
struct TestStoreItem {
    std::string id;
    std::string title;
    std::string description;
    double priceAmount = 0;
    std::string formattedPrice;
    std::string currency;
    bool available = true;
};

}  // namespace CoinShell::Backends::Desktop
