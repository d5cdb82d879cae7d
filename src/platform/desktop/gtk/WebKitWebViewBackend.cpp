/*
 * Runs one WebKit view and carries traffic between its page and the owner's callbacks. LoadUrl
 * fixes the trusted origin; after that, incoming messages must carry the secret prefix and come
 * while the view shows that origin, and outgoing scripts need the same origin. WebKit signals
 * arrive in static handlers that get the backend as a raw pointer, so the destructor disconnects
 * them. Cookie replies can come after that, so they go through the shared Life instead.
 */
#include "platform/desktop/gtk/WebKitWebViewBackend.h"

#include <libsoup/soup.h>

#include "platform/Log.h"

namespace Engine::Desktop {

namespace {
bool IsWebScheme(const std::string& uri) {
    std::unique_ptr<char, decltype(&g_free)> scheme(g_uri_parse_scheme(uri.c_str()), g_free);
    // An address without a scheme is left to WebKit rather than passed to the owner as a hooked
    // one.
    if (!scheme) {
        return true;
    }
    const std::string s = scheme.get();
    return s == "http" || s == "https" || s == "file" || s == "about" || s == "data" || s == "blob";
}

// Joins four UUIDs of 36 characters into 144 characters. They hold only hexadecimal digits and
// hyphens, so PageScript can put them inside a quoted JavaScript string without escaping.
std::string RandomSecret() {
    std::string secret;
    for (int i = 0; i < 4; ++i) {
        char* part = g_uuid_string_random();
        secret += part;
        g_free(part);
    }
    return secret;
}

// Collects the result only to report an error and release the value. It uses no backend pointer,
// so it may run after the backend is gone.
void OnEvaluated(GObject* source, GAsyncResult* result, gpointer) {
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
    if (error) {
        Log::Warning(std::string("EvaluateJS failed: ") + error->message);
        g_error_free(error);
    }
    if (value) {
        g_object_unref(value);
    }
}
}  // namespace

WebKitWebViewBackend::WebKitWebViewBackend(WebViewObject& owner, GtkOverlay* overlay,
                                           WebViewSettings settings)
    : owner_(owner),
      overlay_(overlay),
      settings_(std::move(settings)),
      secret_(RandomSecret()),
      life_(std::make_shared<Life>(Life{this})) {
    // The content manager gets its handler and script before the view exists, because the view
    // takes it at construction and the script must be in place for the first document.
    content_ = webkit_user_content_manager_new();
    webkit_user_content_manager_register_script_message_handler(content_, HANDLER_NAME, nullptr);
    g_signal_connect(content_, (std::string("script-message-received::") + HANDLER_NAME).c_str(),
                     G_CALLBACK(OnScriptMessage), this);
    WebKitUserScript* script =
        webkit_user_script_new(PageScript(secret_).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content_, script);
    webkit_user_script_unref(script);

    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content_,
                                         "is-controlled-by-automation", settings_.automated ? TRUE : FALSE,
                                         nullptr));
    // A new widget has a floating reference. Sinking it gives the backend its own, so the view
    // stays valid even if the overlay lets go of it.
    g_object_ref_sink(view_);
    WebKitSettings* webSettings = webkit_web_view_get_settings(view_);
    // Makes the zoom level set by SetTextZoom scale the text alone, not images and layout.
    webkit_settings_set_zoom_text_only(webSettings, TRUE);
    webkit_settings_set_enable_developer_extras(webSettings, settings_.developerExtras ? TRUE : FALSE);
    const WebViewOptions& options = owner_.Options();
    if (!options.userAgent.empty()) {
        webkit_settings_set_user_agent(webSettings, options.userAgent.c_str());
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
    // The view stays hidden until SetVisibility shows it.
    gtk_widget_set_visible(GTK_WIDGET(view_), FALSE);
    // The view sits under the labels, which are overlays of the same overlay.
    gtk_overlay_set_child(overlay_, GTK_WIDGET(view_));
}

WebKitWebViewBackend::~WebKitWebViewBackend() {
    // Cleared first, so that a cookie reply still under way finds no backend to call.
    life_->backend = nullptr;
    // Disconnected before the references are dropped: another holder could keep these objects
    // alive, and their signals would then reach a destroyed backend.
    g_signal_handlers_disconnect_by_data(view_, this);
    g_signal_handlers_disconnect_by_data(content_, this);
    webkit_user_content_manager_unregister_script_message_handler(content_, HANDLER_NAME, nullptr);
    // The child is removed only if it is still this view, so a view that has since taken its place
    // is left alone.
    if (overlay_ && gtk_overlay_get_child(overlay_) == GTK_WIDGET(view_)) {
        gtk_overlay_set_child(overlay_, nullptr);
    }
    g_object_unref(view_);
    g_object_unref(content_);
}

// Builds the script that gives the page CoinShell.postMessage. A call with "hi" sends the secret,
// a colon and "hi"; String() turns other values into text, so the number 5 arrives as "5". The
// property is frozen and cannot be redefined, so page scripts cannot swap the function for
// another.
std::string WebKitWebViewBackend::PageScript(const std::string& secret) {
    // The handler and the secret are captured before any page script runs; the secret never leaves
    // the closure, so only this function can sign a text.
    return "(function () {\n"
           "  const handler = window.webkit.messageHandlers." +
           std::string(HANDLER_NAME) +
           ";\n"
           "  const secret = '" +
           secret +
           "';\n"
           "  const shell = Object.freeze({ postMessage: function (text) { handler.postMessage(secret + ':' "
           "+ "
           "String(text)); } });\n"
           "  Object.defineProperty(window, 'CoinShell', { value: shell, writable: false, configurable: "
           "false });\n"
           "})();\n";
}

void WebKitWebViewBackend::SetMargins(const WebViewMargins& margins) {
    // Margins come in device pixels; GTK lays out in logical pixels.
    const int scale = std::max(1, gtk_widget_get_scale_factor(GTK_WIDGET(overlay_)));
    GtkWidget* widget = GTK_WIDGET(view_);
    // Whole-number division drops the remainder: a margin of 101 device pixels at scale 2 becomes
    // 50 logical pixels.
    gtk_widget_set_margin_start(widget, margins.left / scale);
    gtk_widget_set_margin_top(widget, margins.top / scale);
    gtk_widget_set_margin_end(widget, margins.right / scale);
    gtk_widget_set_margin_bottom(widget, margins.bottom / scale);
}

void WebKitWebViewBackend::SetTextZoom(int percent) {
    // WebKit takes a factor, so 150 percent becomes 1.5.
    webkit_web_view_set_zoom_level(view_, percent / 100.0);
}

void WebKitWebViewBackend::SetVisibility(bool visible) {
    gtk_widget_set_visible(GTK_WIDGET(view_), visible);
}

void WebKitWebViewBackend::LoadUrl(const std::string& url) {
    // Kept for OnWebProcessTerminated, which loads this address again.
    lastUrl_ = url;
    // Set before the load starts, so messages from the new page are judged by its own origin and
    // not by the previous one. Without an origin the page still loads, but its messages are
    // dropped and EvaluateJs refuses to run.
    origin_ = PageOrigin::Of(url, settings_.cacheFolder);
    if (!origin_) {
        Log::Warning("WebView: the page " + url + " has no trusted origin; its messages will be dropped");
    }
    webkit_web_view_load_uri(view_, url.c_str());
}

std::string WebKitWebViewBackend::CurrentUri() const {
    const char* uri = webkit_web_view_get_uri(view_);
    // WebKit returns null until something has been loaded; the empty text then matches no origin.
    return uri ? uri : "";
}

bool WebKitWebViewBackend::ShowsOwnOrigin() const {
    return origin_ && origin_->Admits(CurrentUri());
}

void WebKitWebViewBackend::EvaluateJs(const std::string& script) {
    // A refused script is dropped, not queued, so the caller has to send it again once the page is
    // back on its origin.
    if (!ShowsOwnOrigin()) {
        Log::Warning("WebView: not evaluating a script while the page shows " + CurrentUri());
        return;
    }
    webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                        nullptr, nullptr, OnEvaluated, nullptr);
}

void WebKitWebViewBackend::HandleMessage(const std::string& signedText) {
    // The colon is part of the prefix, so the cut below leaves just the page's text: with a secret
    // "abc", the message "abc:hi" is passed on as "hi".
    const std::string prefix = secret_ + ":";
    if (!signedText.starts_with(prefix)) {
        Log::Warning("WebView: dropped a page message that did not come from the page's top frame");
        return;
    }
    if (!ShowsOwnOrigin()) {
        Log::Warning("WebView: dropped a page message from " + CurrentUri());
        return;
    }
    if (const auto& onMessage = owner_.Callbacks().onMessage) {
        onMessage(signedText.substr(prefix.size()));
    }
}

void WebKitWebViewBackend::OnScriptMessage(WebKitUserContentManager*, JSCValue* value, gpointer self) {
    auto* backend = static_cast<WebKitWebViewBackend*>(self);
    if (!jsc_value_is_string(value)) {
        Log::Warning("WebView: dropped a page message that is not a text");
        return;
    }
    // The returned text belongs to the caller, so it is copied into a string and freed before the
    // owner's callback runs.
    char* text = jsc_value_to_string(value);
    std::string message = text ? text : "";
    g_free(text);
    backend->HandleMessage(message);
}

void WebKitWebViewBackend::OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
    auto* backend = static_cast<WebKitWebViewBackend*>(self);
    const auto& callbacks = backend->owner_.Callbacks();
    const std::string uri = backend->CurrentUri();
    if (event == WEBKIT_LOAD_STARTED) {
        backend->loadFailed_ = false;
        if (callbacks.onStarted) {
            callbacks.onStarted(uri);
        }
    } else if (event == WEBKIT_LOAD_FINISHED && !backend->loadFailed_) {
        // WebKit reports a load as finished after a failure too. loadFailed_, cleared at each
        // start and set in OnLoadFailed, keeps such a load from being announced as loaded.
        if (callbacks.onLoaded) {
            callbacks.onLoaded(uri);
        }
        backend->RequestCookies(uri);
    }
}

gboolean WebKitWebViewBackend::OnLoadFailed(WebKitWebView*, WebKitLoadEvent, char* uri, GError* error,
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
    // FALSE lets WebKit go on with its own handling, which shows its error page.
    return FALSE;
}

gboolean WebKitWebViewBackend::OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                              WebKitPolicyDecisionType type, gpointer self) {
    auto* backend = static_cast<WebKitWebViewBackend*>(self);
    const auto& callbacks = backend->owner_.Callbacks();
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
        // Only the page's own document counts: a missing image or a failing inner frame raises no
        // HTTP error here.
        if (webkit_response_policy_decision_is_main_frame_main_resource(response)) {
            const guint status =
                webkit_uri_response_get_status_code(webkit_response_policy_decision_get_response(response));
            if (status >= 400 && callbacks.onHttpError) {
                callbacks.onHttpError(std::to_string(status));
            }
        }
        // The default policy still applies, so the body of a 404 page can be shown and onLoaded
        // can follow onHttpError.
        return FALSE;
    }
    // The remaining decision types, a navigation and a new window, both carry a navigation
    // decision, so one cast serves both.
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
    Log::Error(std::string("WebView: the web content process ") + why + "; reloading the page");
    // Loads the address last given to LoadUrl, not the one shown at the crash, so the page matches
    // origin_ again. Nothing happens if no page was ever requested.
    if (!backend->lastUrl_.empty()) {
        webkit_web_view_load_uri(view, backend->lastUrl_.c_str());
    }
}

void WebKitWebViewBackend::RequestCookies(const std::string& uri) {
    // The prefix covers both http and https; pages from files, for example, make no request and
    // give no onCookies call.
    if (!uri.starts_with("http")) {
        return;
    }
    WebKitNetworkSession* session = webkit_web_view_get_network_session(view_);
    WebKitCookieManager* cookies = webkit_network_session_get_cookie_manager(session);
    // The heap copy of the shared pointer keeps Life valid until the reply, and OnCookies takes
    // ownership of it.
    webkit_cookie_manager_get_cookies(cookies, uri.c_str(), nullptr, OnCookies,
                                      new std::shared_ptr<Life>(life_));
}

void WebKitWebViewBackend::OnCookies(GObject* source, GAsyncResult* result, gpointer life) {
    // Taken over first, so that every return path below frees it.
    std::unique_ptr<std::shared_ptr<Life>> kept(static_cast<std::shared_ptr<Life>*>(life));
    GError* error = nullptr;
    GList* list = webkit_cookie_manager_get_cookies_finish(WEBKIT_COOKIE_MANAGER(source), result, &error);
    if (error) {
        g_error_free(error);
        return;
    }
    // libsoup wants a singly linked list, so the cookies are relinked without being copied.
    // Prepending and then reversing keeps their order without walking the list for each one.
    GSList* forSoup = nullptr;
    for (GList* item = list; item; item = item->next) {
        forSoup = g_slist_prepend(forSoup, item->data);
    }
    forSoup = g_slist_reverse(forSoup);
    char* header = forSoup ? soup_cookies_to_cookie_header(forSoup) : nullptr;
    g_slist_free(forSoup);
    std::string text = header ? header : "";
    g_free(header);
    // The cookies themselves are freed here, after the header is built; the shorter list above
    // owned only its links.
    g_list_free_full(list, reinterpret_cast<GDestroyNotify>(soup_cookie_free));
    WebKitWebViewBackend* backend = (*kept)->backend;
    // A page without cookies still gives a call, with empty text, while a failed request gives
    // none.
    if (backend && backend->owner_.Callbacks().onCookies) {
        backend->owner_.Callbacks().onCookies(text);
    }
}

}  // namespace Engine::Desktop
