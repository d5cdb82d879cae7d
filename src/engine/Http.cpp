/*
 * Hands one shared request to both the platform's HTTP client and the caller.
 */
#include "engine/Http.h"

#include "engine/Runtime.h"

namespace Engine {

std::shared_ptr<HttpRequest> Http::Get(const std::string& url) {
    auto request = std::make_shared<HttpRequest>(url);
    Runtime::Require().GetPlatform().GetHttp().Start(request);
    return request;
}

}  // namespace Engine
