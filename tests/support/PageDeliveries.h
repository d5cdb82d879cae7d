#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "backends/sim/SimWebView.h"
#include "engine/Utf8.h"
#include "webview/EnvelopeCodec.h"

namespace TestSupport {

// One message as the page receives it: the delivery script's envelope, decoded.
struct Delivery {
    std::string key;
    std::string value;
    friend bool operator==(const Delivery&, const Delivery&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Delivery& d) {
        return out << "(" << d.key << ", " << d.value << ")";
    }
};

inline constexpr std::string_view DELIVERY_HEAD =
    "myGameInstance.SendMessage('NativeMessageMediator', 'OnWebViewMessage', '";
inline constexpr std::string_view DELIVERY_TAIL = "');";

// The message a delivery script carries, or none when the script is not a delivery script.
inline std::optional<Delivery> DecodeDelivery(const std::string& script) {
    if (!script.starts_with(DELIVERY_HEAD) || !script.ends_with(DELIVERY_TAIL)) {
        return std::nullopt;
    }
    std::string_view json(script);
    json = json.substr(DELIVERY_HEAD.size(), json.size() - DELIVERY_HEAD.size() - DELIVERY_TAIL.size());
    auto envelope = Sorvani::MiniGame::Coin::EnvelopeCodec::Decode(json);
    return Delivery{envelope.key, CoinShell::Engine::Utf8::Sanitize(envelope.value)};
}

// Every message delivered to the view's page, in order.
inline std::vector<Delivery> Deliveries(const CoinShell::Backends::Sim::SimWebView* view) {
    std::vector<Delivery> out;
    if (!view) {
        return out;
    }
    for (const auto& script : view->Scripts()) {
        if (auto d = DecodeDelivery(script)) {
            out.push_back(*d);
        }
    }
    return out;
}

}  // namespace TestSupport
