/*
 * Answers requests from the scripted table. Start picks the response and its delay at once, so
 * scripting the URL again does not change a fetch under way; BeforeFrame counts the delays down
 * and posts what is due.
 */
#include "backends/sim/SimHttp.h"

#include "engine/Runtime.h"

namespace Engine::Sim {

void SimHttp::Start(std::shared_ptr<HttpRequest> request) {
    requested_.push_back(request->URL());
    auto it = responses_.find(request->URL());
    // An address without a script completes as a transfer failure with status 0.
    Response response =
        it != responses_.end() ? it->second : Response{0, {}, "Couldn't resolve host name", 0};
    int delay = response.delayFrames;
    pending_.push_back({std::move(request), std::move(response), delay});
}

void SimHttp::BeforeFrame(Runtime& runtime) {
    std::vector<Pending> keep;
    for (auto& p : pending_) {
        // A delay of 2 is counted to 1 and then 0 by two calls, and the third posts the
        // completion.
        if (p.framesLeft > 0) {
            --p.framesLeft;
            keep.push_back(std::move(p));
            continue;
        }
        runtime.Post([request = p.request, response = p.response]() mutable {
            request->Complete(response.status, std::move(response.data), response.error);
        });
    }
    pending_ = std::move(keep);
}

}  // namespace Engine::Sim
