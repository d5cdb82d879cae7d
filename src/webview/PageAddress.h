#pragma once

#include <string>
#include <string_view>

namespace Sorvani::MiniGame::Coin {

// The address joined with a query parameter: after the query's other parameters, before a fragment,
// since a parameter after "#" would reach only the page's script, not the server.
std::string AppendQuery(const std::string& address, std::string_view parameter);

// The address without its query and fragment.
std::string WithoutQuery(const std::string& address);

// The page's address as it is loaded: the configured address or packaged page name with the local
// date and time ("date=...") and "boot=app" joined to its query.
std::string DecoratedAddress(const std::string& page, const std::string& localDateTime);

}  // namespace Sorvani::MiniGame::Coin
