#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Object.h"
#include "engine/WebViewObject.h"

namespace CoinShell::Backends::Sim {

class SimWebViews;

// A web view without a page: it records what the system asks of it, lets a test play the page's part
// (page texts, load events) and answers the user-agent probe as a page would.
class SimWebView : public Platform::WebViewBackend {
public:
    SimWebView(SimWebViews& host, Engine::WebViewObject& owner);
    ~SimWebView() override;
    SimWebView(const SimWebView&) = delete;
    SimWebView& operator=(const SimWebView&) = delete;

    void SetMargins(const Platform::WebViewMargins& margins) override;
    void SetTextZoom(int percent) override;
    void SetVisibility(bool visible) override;
    void LoadURL(const std::string& url) override;
    // Records the script. A script that passes a string literal followed by navigator.userAgent to the
    // page-side message function is answered as a page would answer it: the joined text reaches the
    // page-message callback on the next frame, through the hand-over queue, as page messages arrive
    // asynchronously on a real backend.
    // The outcome, `outcome` (Ran unless a test sets another, or SimWebViews::scriptRuns refuses the
    // script), reaches done on the next frame.
    void EvaluateJS(const std::string& script, Platform::ScriptDone done) override;
    Platform::ScriptOutcome outcome = Platform::ScriptOutcome::Ran;
    // The last address loaded or navigated to.
    std::string_view TopFrameURL() const override { return topFrameUrl_; }
    // What a test says the view puts before every script; a script is recorded as it is given.
    std::string prologue;
    std::string_view ScriptPrologue() const override { return prologue; }

    // The page's part, called by tests. Each calls the owner's callback at once; the address defaults
    // to the last one loaded. Page texts go through the owner's rule, from the top frame's document
    // unless a frame and a document address are given.
    void DeliverMessage(const std::string& text);
    void DeliverMessage(Platform::PageFrame frame, const std::string& documentUrl, const std::string& text);
    // The top frame moves to another document (a redirect or a navigation by the page).
    void Navigate(const std::string& url) { topFrameUrl_ = url; }
    void DeliverStarted();
    // The top frame's document is replaced (a load committed, or the page's process ended).
    void DeliverDocumentStarted();
    void DeliverLoaded();
    // Started, a new document and loaded of the last loaded address, as a page load does.
    void FinishLoad();

    // What the system asked, in order: "margins l,t,r,b[ relative]", "zoom N", "visible true|false",
    // "load <url>", "eval <script>".
    const std::vector<std::string>& Calls() const { return calls_; }
    const std::vector<std::string>& Loads() const { return loads_; }
    const std::vector<std::string>& Scripts() const { return scripts_; }
    const Platform::WebViewMargins& Margins() const { return margins_; }
    int TextZoom() const { return textZoom_; }
    bool Visible() const { return visible_; }
    Engine::WebViewObject* Owner() const { return owner_.Get(); }

private:
    const Platform::WebViewCallbacks* Callbacks() const;

    SimWebViews& host_;
    Engine::WeakRef<Engine::WebViewObject> owner_;
    std::vector<std::string> calls_;
    std::vector<std::string> loads_;
    std::vector<std::string> scripts_;
    std::string topFrameUrl_;
    Platform::WebViewMargins margins_;
    int textZoom_ = 0;
    bool visible_ = false;
};

// The sim engine's web views: the ones alive, newest last, and the user agent their pages report.
class SimWebViews {
public:
    std::string userAgent = "Mozilla/5.0 (X11; Linux x86_64) CoinShellSim/1.0";
    // Called with each script as it is evaluated, so a test can see what else had happened by then.
    std::function<void(const std::string& script)> onEvaluate;
    // Whether a script evaluated with a completion ran in the page; none: each view's `outcome`.
    std::function<bool(const std::string& script)> scriptRuns;

    size_t Count() const { return views_.size(); }
    // The newest live web view, or none.
    SimWebView* Last() const { return views_.empty() ? nullptr : views_.back(); }

private:
    friend class SimWebView;
    std::vector<SimWebView*> views_;
};

}  // namespace CoinShell::Backends::Sim
