#pragma once

#include <string>
#include <string_view>

namespace Sorvani::MiniGame::Coin {

// The call that hands one envelope to the page, written around the envelope.
inline constexpr std::string_view DELIVERY_SCRIPT_HEAD =
    "myGameInstance.SendMessage('NativeMessageMediator', 'OnWebViewMessage', '";
inline constexpr std::string_view DELIVERY_SCRIPT_TAIL = "');";

// The script that hands one envelope to the page after the web view's prologue, built in one buffer
// of its exact size: the web view then evaluates this buffer itself, and a script of megabytes is
// neither grown nor copied on its way.
std::string DeliveryScript(std::string_view prologue, std::string_view key, std::string_view value);

}  // namespace Sorvani::MiniGame::Coin
