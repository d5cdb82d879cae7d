/*
 * Creates a request, starts it on the running engine's client and shares it with the caller.
 */
#include "engine/Http.h"

#include "engine/Runtime.h"

namespace CoinShell::Engine {

std::shared_ptr<Platform::HttpRequest> Http::Get(const std::string& url) {
    auto request = std::make_shared<Platform::HttpRequest>(url);
    Runtime::Require().GetPlatform().GetHttp().Start(request);
    return request;
}

}  // namespace CoinShell::Engine
