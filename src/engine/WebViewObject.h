#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Component.h"
#include "engine/PageTrust.h"
#include "platform/WebViewBackend.h"

namespace CoinShell::Engine {

// The embedded web-view component. The system's code talks only to this; the platform supplies the
// backend when Init is called. It holds the bridge's rule: only a top-frame document of a trusted
// origin (PageTrust) is heard and has scripts evaluated; a top frame elsewhere is logged once per
// origin, at error level, and the bridge resumes when the top frame is back on a trusted origin.
class WebViewObject : public Component, public Platform::WebViewHost {
public:
    // The script expression that passes a text to the page-side message function.
    static constexpr const char* PAGE_MESSAGE_FUNCTION = "window.CoinShell.postMessage";

    void Init(Platform::WebViewCallbacks callbacks, Platform::WebViewOptions options = {});
    bool IsInitialized() const { return backend_ != nullptr; }

    void SetMargins(int left, int top, int right, int bottom, bool relative = false);
    Platform::WebViewMargins GetMargins() const { return margins_; }
    void SetTextZoom(int percent);
    int GetTextZoom() const { return textZoom_; }
    void SetVisibility(bool visible);
    bool GetVisibility() const { return visible_; }
    void LoadURL(const std::string& url);
    // The address to load the file at an absolute path with; the page's trust is computed from the
    // same form, so both agree for any folder name.
    std::string FileAddress(const std::string& path);
    // Evaluates the script in the page; false when it was not, as the top frame shows no trusted page.
    // done, when given, hears how it ended (ScriptOutcome), once: Refused at once when this returns
    // false, else when the backend knows.
    bool EvaluateJS(const std::string& script, Platform::ScriptDone done = {});
    // The backend's prologue of every evaluated script (WebViewBackend::ScriptPrologue); empty
    // before Init.
    std::string_view ScriptPrologue() const {
        return backend_ ? backend_->ScriptPrologue() : std::string_view();
    }
    const Platform::WebViewOptions& Options() const override { return options_; }
    // The documents the bridge serves, for a backend that limits where it injects its scripts.
    const PageTrust& Trust() const { return trust_; }
    std::vector<std::string> TrustedPatterns() const override { return trust_.Patterns(); }
    std::vector<std::string> TrustedWebOrigins() const override { return trust_.WebOrigins(); }
    std::optional<std::string> TrustedFileFolderPath() const override { return trust_.FileFolderPath(); }

    // Called by the backend on the main thread.
    const Platform::WebViewCallbacks& Callbacks() const override { return callbacks_; }
    // A text that a document passed to the page-side function; it reaches onMessage only from the
    // top frame of a trusted document.
    void ReceivePageMessage(Platform::PageFrame frame, std::string_view documentUrl,
                            std::string_view text) override;

protected:
    void OnDestroy() override;

private:
    // The device's cache folder without a final "/", and the path the web view reaches it by.
    std::string CacheFolder() const;
    std::string CacheFolderPath();
    Platform::WebViewBackend& Backend();
    // Logs, once per origin, that a top frame outside the trusted origins is cut off.
    void ReportUntrusted(std::string_view url);

    Platform::WebViewCallbacks callbacks_;
    Platform::WebViewOptions options_;
    std::unique_ptr<Platform::WebViewBackend> backend_;
    PageTrust trust_;
    std::set<std::string> reportedOrigins_;
    Platform::WebViewMargins margins_;
    int textZoom_ = 100;
    bool visible_ = false;
};

}  // namespace CoinShell::Engine
