/*
 * Joins and cuts page addresses as plain text without escaping, so a space in the date is left to
 * the caller.
 */
#include "webview/PageAddress.h"

#include <algorithm>

#include "engine/Format.h"

using namespace CoinShell;

namespace Sorvani::MiniGame::Coin {

std::string AppendQuery(const std::string& address, std::string_view parameter) {
    // Without a "#", the head is the full address and the tail is empty. "a.html?x=1#top" with
    // "y=2" gives "a.html?x=1&y=2#top".
    const size_t fragment = std::min(address.find('#'), address.size());
    const std::string_view head(address.data(), fragment);
    return std::string(head) + (head.find('?') != std::string_view::npos ? "&" : "?") +
           std::string(parameter) + address.substr(fragment);
}

std::string WithoutQuery(const std::string& address) {
    return address.substr(0, address.find_first_of("?#"));
}

std::string DecoratedAddress(const std::string& page, const std::string& localDateTime) {
    return AppendQuery(AppendQuery(page, Engine::Format("date={0}", localDateTime)), "boot=app");
}

}  // namespace Sorvani::MiniGame::Coin
