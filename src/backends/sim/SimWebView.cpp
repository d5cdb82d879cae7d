/*
 * Records what is asked of a web view and lets a test play the page's side. Script outcomes and
 * the user-agent answer go through the runtime's queue, whereas the Deliver methods call the
 * owning component at once. The owner is looked up at each use, and nothing is delivered once the
 * lookup gives null.
 */
#include "backends/sim/SimWebView.h"

#include <algorithm>
#include <regex>

#include "engine/Runtime.h"

namespace CoinShell::Backends::Sim {

SimWebView::SimWebView(SimWebViews& host, Engine::WebViewObject& owner) : host_(host), owner_(&owner) {
    host_.views_.push_back(this);
}

SimWebView::~SimWebView() {
    // The host lists plain pointers, so a view must take itself out, and the host must outlive its
    // views.
    std::erase(host_.views_, this);
}

void SimWebView::SetMargins(const Platform::WebViewMargins& margins) {
    margins_ = margins;
    calls_.push_back("margins " + std::to_string(margins.left) + "," + std::to_string(margins.top) + "," +
                     std::to_string(margins.right) + "," + std::to_string(margins.bottom) +
                     (margins.relative ? " relative" : ""));
}

void SimWebView::SetTextZoom(int percent) {
    textZoom_ = percent;
    calls_.push_back("zoom " + std::to_string(percent));
}

void SimWebView::SetVisibility(bool visible) {
    visible_ = visible;
    calls_.emplace_back(visible ? "visible true" : "visible false");
}

void SimWebView::LoadURL(const std::string& url) {
    loads_.push_back(url);
    topFrameUrl_ = url;
    calls_.push_back("load " + url);
}

void SimWebView::EvaluateJS(const std::string& script, Platform::ScriptDone done) {
    scripts_.push_back(script);
    calls_.push_back("eval " + script);
    // The hook runs before the outcome is read, so a change it makes to the outcome already counts
    // for this script.
    if (host_.onEvaluate) {
        host_.onEvaluate(script);
    }
    // As on a real backend, the outcome comes later, through the hand-over queue, and never to a
    // view that is gone by then.
    if (done) {
        Platform::ScriptOutcome result = outcome;
        // The check can only turn Ran into Refused; an outcome set to something else stands.
        if (result == Platform::ScriptOutcome::Ran && host_.scriptRuns && !host_.scriptRuns(script)) {
            result = Platform::ScriptOutcome::Refused;
        }
        // Captures the owner's handle and not this, since the view may be destroyed before the
        // hand-over.
        Engine::Runtime::Require().Post([owner = owner_, done = std::move(done), result] {
            if (owner.Get()) {
                done(result);
            }
        });
    }
    // Matches a whole script that posts a quoted prefix plus the user agent. For
    // window.CoinShell.postMessage('ua:' + navigator.userAgent) the second group is ua: and the
    // page message is that prefix followed by the host's userAgent.
    static const std::regex probe(
        R"(^\s*window\.CoinShell\.postMessage\(\s*(['"])([^'"\\]*)\1\s*\+\s*navigator\.userAgent\s*\)\s*;?\s*$)");
    // Only short scripts that name the user agent can be the probe; the regex stays off long deliveries.
    std::smatch match;
    if (script.size() > 1024 || script.find("navigator.userAgent") == std::string::npos ||
        !std::regex_match(script, match, probe)) {
        return;
    }
    std::string text = match[2].str() + host_.userAgent;
    // The address is copied now, so a load before the hand-over does not change the document the
    // message comes from.
    Engine::Runtime::Require().Post([owner = owner_, url = topFrameUrl_, text] {
        if (auto* view = owner.Get()) {
            view->ReceivePageMessage(Platform::PageFrame::Top, url, text);
        }
    });
}

const Platform::WebViewCallbacks* SimWebView::Callbacks() const {
    auto* view = owner_.Get();
    return view ? &view->Callbacks() : nullptr;
}

void SimWebView::DeliverMessage(const std::string& text) {
    DeliverMessage(Platform::PageFrame::Top, topFrameUrl_, text);
}

void SimWebView::DeliverMessage(Platform::PageFrame frame, const std::string& documentUrl,
                                const std::string& text) {
    if (auto* view = owner_.Get()) {
        view->ReceivePageMessage(frame, documentUrl, text);
    }
}

void SimWebView::DeliverStarted() {
    if (const auto* callbacks = Callbacks(); callbacks && callbacks->onStarted) {
        // Gives the last address passed to LoadURL, or an empty text before any load.
        callbacks->onStarted(loads_.empty() ? std::string() : loads_.back());
    }
}

void SimWebView::DeliverDocumentStarted() {
    if (const auto* callbacks = Callbacks(); callbacks && callbacks->onDocumentStarted) {
        callbacks->onDocumentStarted();
    }
}

void SimWebView::DeliverLoaded() {
    if (const auto* callbacks = Callbacks(); callbacks && callbacks->onLoaded) {
        callbacks->onLoaded(loads_.empty() ? std::string() : loads_.back());
    }
}

void SimWebView::FinishLoad() {
    DeliverStarted();
    DeliverDocumentStarted();
    DeliverLoaded();
}

}  // namespace CoinShell::Backends::Sim
