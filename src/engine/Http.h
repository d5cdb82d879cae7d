#pragma once

#include <memory>
#include <string>

#include "platform/HttpClient.h"

namespace CoinShell::Engine {

// Facade: Http::Get(url) starts a fetch with the running engine's client.
class Http {
public:
    static std::shared_ptr<Platform::HttpRequest> Get(const std::string& url);
};

}  // namespace CoinShell::Engine
