#include "backends/desktop/gtk/WebKitWebViewBackend.h"

#include <libsoup/soup.h>

#include <optional>
#include <string_view>
#include <utility>

#include "backends/desktop/BridgeScriptText.h"
#include "backends/desktop/HandOverRecords.h"
#include "backends/desktop/gtk/BridgeScript.h"
#include "engine/Log.h"
#include "engine/SecretBytes.h"
#include "engine/UriScheme.h"

namespace CoinShell::Backends::Desktop::Gtk {

namespace {
// The schemes the view opens itself; an address of any other is handed on. An address without a
// scheme is a relative one, which stays on the page's own.
bool IsWebScheme(const std::string& uri) {
    const std::optional<std::string> scheme = Engine::SchemeOf(uri);
    if (!scheme) {
        return true;
    }
    const std::string& s = *scheme;
    return s == "http" || s == "https" || s == "file" || s == "about" || s == "data" || s == "blob";
}

// One evaluated script on its way: what its outcome is told to, and its size while it waits. WebKit
// may complete it after the backend is gone.
struct Evaluation {
    Engine::WeakRef<WebKitWebViewBackend> backend;
    size_t bytes = 0;
    Platform::ScriptDone done;
};

void OnWorldEvaluated(GObject* source, GAsyncResult* result, gpointer) {
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
    // A document that has gone since, or one without the bridge, has nothing to be told.
    if (error) {
        g_error_free(error);
    }
    if (value) {
        g_object_unref(value);
    }
}
}  // namespace

WebKitWebViewBackend::WebKitWebViewBackend(Platform::WebViewHost& owner, GtkOverlay* overlay,
                                           WebViewSettings settings)
    : owner_(owner), overlay_(overlay), settings_(std::move(settings)) {
    content_ = webkit_user_content_manager_new();
    // Registered in the bridge's world only: no page script of any frame sees the handler.
    webkit_user_content_manager_register_script_message_handler(content_, HANDLER_NAME, BRIDGE_WORLD);
    g_signal_connect(content_, (std::string("script-message-received::") + HANDLER_NAME).c_str(),
                     G_CALLBACK(OnScriptMessage), this);

    // A view made for a WebDriver session keeps WebKit's own ephemeral automation session, so it is
    // given no network session of ours.
    if (settings_.networkSession && !settings_.automated) {
        view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content_,
                                             "network-session", settings_.networkSession, nullptr));
    } else {
        view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content_,
                                             "is-controlled-by-automation",
                                             settings_.automated ? TRUE : FALSE, nullptr));
    }
    g_object_ref_sink(view_);
    WebKitSettings* webSettings = webkit_web_view_get_settings(view_);
    webkit_settings_set_zoom_text_only(webSettings, TRUE);
    webkit_settings_set_enable_developer_extras(webSettings, settings_.developerExtras ? TRUE : FALSE);
    const Platform::WebViewOptions& options = owner_.Options();
    if (!options.userAgent.empty()) {
        webkit_settings_set_user_agent(webSettings, options.userAgent.c_str());
    } else {
        // The mark by which the page's bridge module knows the shell in any document, trusted or not,
        // so that its in-browser store never starts inside the shell.
        webkit_settings_set_user_agent_with_application_details(webSettings, "CoinShell", nullptr);
    }
    if (options.transparent) {
        GdkRGBA clear{0, 0, 0, 0};
        webkit_web_view_set_background_color(view_, &clear);
    }

    g_signal_connect(view_, "load-changed", G_CALLBACK(OnLoadChanged), this);
    g_signal_connect(view_, "load-failed", G_CALLBACK(OnLoadFailed), this);
    g_signal_connect(view_, "decide-policy", G_CALLBACK(OnDecidePolicy), this);
    g_signal_connect(view_, "web-process-terminated", G_CALLBACK(OnWebProcessTerminated), this);

    gtk_widget_set_hexpand(GTK_WIDGET(view_), TRUE);
    gtk_widget_set_vexpand(GTK_WIDGET(view_), TRUE);
    gtk_widget_set_visible(GTK_WIDGET(view_), FALSE);
    // The view sits under the labels, which are overlays of the same overlay.
    gtk_overlay_set_child(overlay_, GTK_WIDGET(view_));
}

WebKitWebViewBackend::~WebKitWebViewBackend() {
    // Scripts and cookie reads that WebKit completes from here on find no backend.
    EndLife();
    g_signal_handlers_disconnect_by_data(view_, this);
    g_signal_handlers_disconnect_by_data(content_, this);
    webkit_user_content_manager_unregister_script_message_handler(content_, HANDLER_NAME, BRIDGE_WORLD);
    if (overlay_ && gtk_overlay_get_child(overlay_) == GTK_WIDGET(view_)) {
        gtk_overlay_set_child(overlay_, nullptr);
    }
    g_object_unref(view_);
    g_object_unref(content_);
}

void WebKitWebViewBackend::InstallScripts() {
    // Both scripts judge the document by its own address as it starts, against the prefixes trusted
    // now. Of a web origin the prefix is the origin and a slash: the slash ends the host and port and
    // leaves no room for a user name, so an address with one is not trusted, which keeps the bridge
    // from the page rather than giving it to another. Of the cache folder it is "file://" and the
    // folder's path: a local document's address with a host is not trusted. The owner judges the
    // document the view last reported, and the page may have moved on before a script arrives: each
    // evaluated script first checks that its document holds the seal of a prefix trusted now.
    std::vector<std::pair<std::string, std::string>> sealed;
    for (const auto& prefix : TrustedPrefixes(owner_.TrustedWebOrigins(), owner_.TrustedFileFolderPath())) {
        // A prefix keeps its seal for the backend's life, so a document sealed before a later load
        // of the same origin is still spoken to while that origin is trusted.
        std::string& seal = seals_[prefix];
        if (seal.empty()) {
            seal = MakeSeal();
        }
        sealed.emplace_back(prefix, seal);
    }
    BridgeEntries entries = MakeBridgeEntries(sealed);
    for (auto& copy : sealed) {
        Engine::WipeSecret(copy.second.data(), copy.second.size());
    }
    guard_ = std::move(entries.guard);

    webkit_user_content_manager_remove_all_scripts(content_);
    const std::vector<std::string> patterns = owner_.TrustedPatterns();
    if (patterns.empty()) {
        Engine::WipeSecret(entries.world.data(), entries.world.size());
        return;
    }
    std::vector<const char*> allowList;
    allowList.reserve(patterns.size());
    for (const auto& pattern : patterns) {
        allowList.push_back(pattern.c_str());
    }
    allowList.push_back(nullptr);
    const std::string pageSource = BridgeSource(PAGE_SCRIPT, entries.page);
    std::string bridgeSource = BridgeSource(BRIDGE_WORLD_SCRIPT, entries.world);
    Engine::WipeSecret(entries.world.data(), entries.world.size());
    WebKitUserScript* page =
        webkit_user_script_new(pageSource.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allowList.data(), nullptr);
    WebKitUserScript* bridge = webkit_user_script_new_for_world(
        bridgeSource.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, BRIDGE_WORLD, allowList.data(), nullptr);
    Engine::WipeSecret(bridgeSource.data(), bridgeSource.size());
    webkit_user_content_manager_add_script(content_, bridge);
    webkit_user_content_manager_add_script(content_, page);
    webkit_user_script_unref(bridge);
    webkit_user_script_unref(page);
}

void WebKitWebViewBackend::SetMargins(const Platform::WebViewMargins& margins) {
    // Margins come in device pixels; GTK lays out in logical pixels.
    const int scale = std::max(1, gtk_widget_get_scale_factor(GTK_WIDGET(overlay_)));
    GtkWidget* widget = GTK_WIDGET(view_);
    gtk_widget_set_margin_start(widget, margins.left / scale);
    gtk_widget_set_margin_top(widget, margins.top / scale);
    gtk_widget_set_margin_end(widget, margins.right / scale);
    gtk_widget_set_margin_bottom(widget, margins.bottom / scale);
}

void WebKitWebViewBackend::SetTextZoom(int percent) {
    webkit_web_view_set_zoom_level(view_, percent / 100.0);
}

void WebKitWebViewBackend::SetVisibility(bool visible) {
    gtk_widget_set_visible(GTK_WIDGET(view_), visible);
}

void WebKitWebViewBackend::LoadURL(const std::string& url) {
    lastUrl_ = url;
    InstallScripts();
    webkit_web_view_load_uri(view_, url.c_str());
}

std::optional<std::string> WebKitWebViewBackend::FileAddress(const std::string& path) const {
    char* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    if (!uri) {
        return std::nullopt;
    }
    std::string address = uri;
    g_free(uri);
    return address;
}

std::string WebKitWebViewBackend::CurrentUri() const {
    const char* uri = webkit_web_view_get_uri(view_);
    return uri ? uri : "";
}

std::string_view WebKitWebViewBackend::TopFrameURL() const {
    if (provisional_) {
        return committedUrl_;
    }
    const char* uri = webkit_web_view_get_uri(view_);
    return uri ? std::string_view(uri) : std::string_view();
}

void WebKitWebViewBackend::EvaluateJS(const std::string& script, Platform::ScriptDone done) {
    // Answers the page does not take (a page busy for long, or one that asks without end for a large
    // answer) would pile up in this process: past the bound a further one is refused. One alone may
    // be larger, so that the largest answer is still delivered.
    if (waitingScriptBytes_ > 0 && waitingScriptBytes_ + script.size() > MAX_WAITING_SCRIPT_BYTES) {
        if (!scriptRefusalLogged_) {
            scriptRefusalLogged_ = true;
            Engine::Log::Warning("WebView: the page has not yet run " + std::to_string(waitingScriptBytes_) +
                                 " bytes of scripts sent to it; further ones are refused while more than " +
                                 std::to_string(MAX_WAITING_SCRIPT_BYTES) +
                                 " bytes wait (logged once per document)");
        }
        if (done) {
            done(Platform::ScriptOutcome::Refused);
        }
        return;
    }
    auto* evaluation = new Evaluation{this, 0, std::move(done)};
    if (script.starts_with(guard_)) {
        evaluation->bytes = script.size();
        waitingScriptBytes_ += evaluation->bytes;
        webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()),
                                            nullptr, nullptr, nullptr, OnEvaluated, evaluation);
        return;
    }
    std::string guarded;
    guarded.reserve(guard_.size() + script.size());
    guarded += guard_;
    guarded += script;
    evaluation->bytes = guarded.size();
    waitingScriptBytes_ += evaluation->bytes;
    webkit_web_view_evaluate_javascript(view_, guarded.c_str(), static_cast<gssize>(guarded.size()), nullptr,
                                        nullptr, nullptr, OnEvaluated, evaluation);
}

void WebKitWebViewBackend::OnEvaluated(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Evaluation> evaluation(static_cast<Evaluation*>(data));
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
    Platform::ScriptOutcome outcome = Platform::ScriptOutcome::Ran;
    if (error) {
        const std::string_view message = error->message ? error->message : "";
        outcome = message.find(UNTRUSTED_TEXT) != std::string_view::npos ? Platform::ScriptOutcome::Refused
                                                                         : Platform::ScriptOutcome::Failed;
        Engine::Log::Warning(std::string("EvaluateJS failed: ") + std::string(message));
        g_error_free(error);
    }
    if (value) {
        g_object_unref(value);
    }
    WebKitWebViewBackend* backend = evaluation->backend.Get();
    if (!backend) {
        return;
    }
    backend->waitingScriptBytes_ -= evaluation->bytes;
    if (evaluation->done) {
        evaluation->done(outcome);
    }
}

void WebKitWebViewBackend::NoticeNewDocument() {
    if (const auto& started = owner_.Callbacks().onDocumentStarted) {
        started();
    }
}

namespace {
// A string's UTF-8 bytes; released with g_bytes_unref.
std::string_view BytesView(GBytes* bytes) {
    gsize size = 0;
    const auto* data = bytes ? static_cast<const char*>(g_bytes_get_data(bytes, &size)) : nullptr;
    return {data ? data : "", data ? size : 0};
}

// The address and the text of a text handed over alone, [address, text]; false for any other value.
bool ReadAlone(JSCValue* value, GBytes*& url, GBytes*& text) {
    if (!jsc_value_is_array(value)) {
        return false;
    }
    JSCValue* length = jsc_value_object_get_property(value, "length");
    const bool pair = jsc_value_is_number(length) && jsc_value_to_int32(length) == 2;
    g_object_unref(length);
    JSCValue* parts[2] = {pair ? jsc_value_object_get_property_at_index(value, 0) : nullptr,
                          pair ? jsc_value_object_get_property_at_index(value, 1) : nullptr};
    const bool strings = pair && jsc_value_is_string(parts[0]) && jsc_value_is_string(parts[1]);
    if (strings) {
        url = jsc_value_to_string_as_bytes(parts[0]);
        text = jsc_value_to_string_as_bytes(parts[1]);
    }
    for (JSCValue* part : parts) {
        if (part) {
            g_object_unref(part);
        }
    }
    return strings;
}
}  // namespace

void WebKitWebViewBackend::OnScriptMessage(WebKitUserContentManager*, JSCValue* value, gpointer self) {
    auto* backend = static_cast<WebKitWebViewBackend*>(self);
    // Only the bridge world's script reaches the handler, and only in a trusted top-frame document.
    // A long text comes alone, beside its document's address; every other hand-over is one string of
    // the address, a line feed and records. A value of any other form converts to a text without an
    // address line and is dropped.
    GBytes* url = nullptr;
    GBytes* alone = nullptr;
    if (jsc_value_is_array(value)) {
        if (ReadAlone(value, url, alone)) {
            backend->ReadText(BytesView(url), BytesView(alone));
        } else {
            Engine::Log::Warning("WebView: dropped a page message that is not a text");
        }
        for (GBytes* bytes : {url, alone}) {
            if (bytes) {
                g_bytes_unref(bytes);
            }
        }
        return;
    }
    GBytes* bytes = jsc_value_to_string_as_bytes(value);
    const std::string_view whole = BytesView(bytes);
    const size_t end = whole.find('\n');
    if (end == std::string_view::npos) {
        Engine::Log::Warning("WebView: dropped a page message that is not a text");
    } else {
        backend->ReadHandOver(whole.substr(0, end), whole.substr(end + 1));
    }
    if (bytes) {
        g_bytes_unref(bytes);
    }
}

void WebKitWebViewBackend::ReadHandOver(std::string_view url, std::string_view records) {
    // A text's handling may end this backend (a page message that leaves the scene), so the records
    // after it go nowhere.
    const Engine::WeakRef<WebKitWebViewBackend> self(this);
    auto alive = [&self] { return static_cast<bool>(self); };
    const std::string limit = std::to_string(ENVELOPE_LIMIT_BYTES);
    auto text = [&](std::string_view received) {
        if (alive()) {
            ReadText(url, received);
        }
    };
    auto refused = [&](size_t size, bool inBytes) {
        if (alive()) {
            Engine::Log::Warning(inBytes ? "Envelope refused: " + std::to_string(size) +
                                               " bytes exceed the limit of " + limit
                                         : "Envelope refused: " + std::to_string(size) +
                                               " UTF-16 code units exceed the limit of " + limit + " bytes");
        }
    };
    auto readUpTo = [&](std::string_view document, std::string_view count) {
        if (!alive()) {
            return;
        }
        const std::string script =
            "__coinShellRead('" + std::string(document) + "', " + std::string(count) + ");";
        webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()),
                                            BRIDGE_WORLD, nullptr, nullptr, OnWorldEvaluated, nullptr);
    };
    auto tooMuchWaiting = [&] {
        if (alive()) {
            Engine::Log::Warning(
                "WebView: the page hands over texts faster than the shell reads them; while " + limit +
                " characters wait unread, further ones are refused (logged once per document)");
        }
    };
    if (!ReadRecords(records, text, refused, readUpTo, tooMuchWaiting) && alive()) {
        Engine::Log::Warning("WebView: dropped a page message that is not a text");
    }
}

void WebKitWebViewBackend::ReadText(std::string_view url, std::string_view text) {
    owner_.ReceivePageMessage(Platform::PageFrame::Top, url, text);
}

void WebKitWebViewBackend::OnDocumentCommitted() {
    scriptRefusalLogged_ = false;
    NoticeNewDocument();
}

void WebKitWebViewBackend::OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
    auto* backend = static_cast<WebKitWebViewBackend*>(self);
    const auto& callbacks = backend->owner_.Callbacks();
    const std::string uri = backend->CurrentUri();
    if (event == WEBKIT_LOAD_STARTED) {
        backend->provisional_ = true;
        backend->loadFailed_ = false;
        if (callbacks.onStarted) {
            callbacks.onStarted(uri);
        }
    } else if (event == WEBKIT_LOAD_COMMITTED) {
        backend->provisional_ = false;
        backend->committedUrl_ = uri;
        backend->OnDocumentCommitted();
    } else if (event == WEBKIT_LOAD_FINISHED) {
        backend->provisional_ = false;
    }
    if (event == WEBKIT_LOAD_FINISHED && !backend->loadFailed_) {
        if (callbacks.onLoaded) {
            callbacks.onLoaded(uri);
        }
        backend->RequestCookies(uri);
    }
}

gboolean WebKitWebViewBackend::OnLoadFailed(WebKitWebView*, WebKitLoadEvent, const char* uri, GError* error,
                                            gpointer self) {
    auto* backend = static_cast<WebKitWebViewBackend*>(self);
    // A load replaced by another one, or one the navigation policy turned away, is no failure.
    if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
        g_error_matches(error, WEBKIT_POLICY_ERROR,
                        WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE)) {
        return FALSE;
    }
    backend->loadFailed_ = true;
    if (const auto& onError = backend->owner_.Callbacks().onError) {
        onError(std::string(error ? error->message : "load failed") + " (" + (uri ? uri : "") + ")");
    }
    // Handled: WebKit's own error page would load next and read as the page having loaded; the
    // system shows the failure instead.
    return TRUE;
}

gboolean WebKitWebViewBackend::OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                              WebKitPolicyDecisionType type, gpointer self) {
    auto* backend = static_cast<WebKitWebViewBackend*>(self);
    const auto& callbacks = backend->owner_.Callbacks();
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
        if (webkit_response_policy_decision_is_main_frame_main_resource(response)) {
            const guint status =
                webkit_uri_response_get_status_code(webkit_response_policy_decision_get_response(response));
            if (status >= 400 && callbacks.onHttpError) {
                callbacks.onHttpError(std::to_string(status));
            }
        }
        return FALSE;
    }
    auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
    const char* target = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const std::string uri = target ? target : "";
    if (IsWebScheme(uri)) {
        return FALSE;
    }
    webkit_policy_decision_ignore(decision);
    if (callbacks.onHooked) {
        callbacks.onHooked(uri);
    }
    return TRUE;
}

void WebKitWebViewBackend::OnWebProcessTerminated(WebKitWebView* view,
                                                  WebKitWebProcessTerminationReason reason, gpointer self) {
    auto* backend = static_cast<WebKitWebViewBackend*>(self);
    const char* why = reason == WEBKIT_WEB_PROCESS_CRASHED                 ? "crashed"
                      : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "exceeded its memory limit"
                                                                           : "was terminated";
    Engine::Log::Error(std::string("WebView: the web content process ") + why + "; reloading the page");
    backend->NoticeNewDocument();
    if (!backend->lastUrl_.empty()) {
        webkit_web_view_load_uri(view, backend->lastUrl_.c_str());
    }
}

void WebKitWebViewBackend::RequestCookies(const std::string& uri) {
    if (!uri.starts_with("http")) {
        return;
    }
    WebKitNetworkSession* session = webkit_web_view_get_network_session(view_);
    WebKitCookieManager* cookies = webkit_network_session_get_cookie_manager(session);
    webkit_cookie_manager_get_cookies(cookies, uri.c_str(), nullptr, OnCookies,
                                      new Engine::WeakRef<WebKitWebViewBackend>(this));
}

void WebKitWebViewBackend::OnCookies(GObject* source, GAsyncResult* result, gpointer backend) {
    std::unique_ptr<Engine::WeakRef<WebKitWebViewBackend>> kept(
        static_cast<Engine::WeakRef<WebKitWebViewBackend>*>(backend));
    GError* error = nullptr;
    GList* list = webkit_cookie_manager_get_cookies_finish(WEBKIT_COOKIE_MANAGER(source), result, &error);
    if (error) {
        g_error_free(error);
        return;
    }
    GSList* forSoup = nullptr;
    for (GList* item = list; item; item = item->next) {
        forSoup = g_slist_prepend(forSoup, item->data);
    }
    forSoup = g_slist_reverse(forSoup);
    char* header = forSoup ? soup_cookies_to_cookie_header(forSoup) : nullptr;
    g_slist_free(forSoup);
    std::string text = header ? header : "";
    g_free(header);
    g_list_free_full(list, reinterpret_cast<GDestroyNotify>(soup_cookie_free));
    WebKitWebViewBackend* live = kept->Get();
    if (live && live->owner_.Callbacks().onCookies) {
        live->owner_.Callbacks().onCookies(text);
    }
}

}  // namespace CoinShell::Backends::Desktop::Gtk
