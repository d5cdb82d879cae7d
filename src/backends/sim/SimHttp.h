#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/HttpClient.h"

namespace CoinShell::Engine {
class Runtime;
}

namespace CoinShell::Backends::Sim {

// HTTP GET with responses scripted by the test. A fetch completes in the hand-over step of a
// later frame: delayFrames 0 means the next frame.
class SimHttp : public Platform::HttpClient {
public:
    struct Response {
        long status = 200;
        std::vector<std::uint8_t> data;
        std::string error;  // non-empty: a transfer failure
        int delayFrames = 0;
    };

    void Script(const std::string& url, Response response) { responses_[url] = std::move(response); }
    void Script(const std::string& url, const std::string& body, long status = 200, int delayFrames = 0) {
        Script(url, Response{status, std::vector<std::uint8_t>(body.begin(), body.end()), "", delayFrames});
    }

    void Start(std::shared_ptr<Platform::HttpRequest> request) override;
    // Called by the sim engine before each frame: posts the completions that are due.
    void BeforeFrame(Engine::Runtime& runtime);

    const std::vector<std::string>& Requested() const { return requested_; }

private:
    struct Pending {
        std::shared_ptr<Platform::HttpRequest> request;
        Response response;
        int framesLeft;
    };
    std::map<std::string, Response> responses_;
    std::vector<Pending> pending_;
    std::vector<std::string> requested_;
};

}  // namespace CoinShell::Backends::Sim
