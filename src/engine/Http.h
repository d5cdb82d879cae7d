#pragma once

#include <memory>
#include <string>

#include "platform/HttpClient.h"

namespace Engine {

// Facade: Http::Get(url) starts a fetch with the running engine's client.
class Http {
public:
    static std::shared_ptr<HttpRequest> Get(const std::string& url);
};

}  // namespace Engine
