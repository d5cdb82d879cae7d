/*
 * Answers requests from a table of responses keyed by the exact URL: Start picks the answer and
 * queues it, and BeforeFrame counts the queue down and posts what is due to the runtime. A URL
 * with no entry gets status 0 and a resolve error.
 */
#include "backends/sim/SimHttp.h"

#include <system_error>

#include "engine/Runtime.h"

namespace CoinShell::Backends::Sim {

void SimHttp::Start(std::shared_ptr<Platform::HttpRequest> request) {
    requested_.push_back(request->URL());
    auto it = responses_.find(request->URL());
    // A copy, so scripting the URL again does not change a request already pending.
    Response response =
        it != responses_.end() ? it->second : Response{0, {}, "Couldn't resolve host name", 0};
    int delay = response.delayFrames;
    pending_.push_back({std::move(request), std::move(response), delay});
}

void SimHttp::BeforeFrame(Engine::Runtime& runtime) {
    std::vector<Pending> keep;
    for (auto& p : pending_) {
        // With delayFrames 2, two calls only count down and the third posts.
        if (p.framesLeft > 0) {
            --p.framesLeft;
            keep.push_back(std::move(p));
            continue;
        }
        runtime.Post([request = p.request, response = p.response]() mutable {
            // A scripted failure is known only by its text: the code says only that the transfer failed.
            Platform::Result<void> transfer;
            if (!response.error.empty()) {
                transfer = Platform::Error{std::make_error_code(std::errc::io_error), response.error};
            }
            request->Complete(response.status, std::move(response.data), std::move(transfer));
        });
    }
    pending_ = std::move(keep);
}

}  // namespace CoinShell::Backends::Sim
