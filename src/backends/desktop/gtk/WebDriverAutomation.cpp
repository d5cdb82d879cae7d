/*
 * Hands the shell's existing web view to a WebDriver session and reports once when that session is
 * over. A started session becomes the tracked one, replacing any earlier one, and is given the
 * program's name and version; its later request for a view is answered from the view source, if
 * need be by running the main loop until a view exists. The closing of the view and the end of the
 * session lead to the same one-shot callback. The waits here iterate the default main context, so
 * other callbacks can run in the middle of them.
 */
#include "backends/desktop/gtk/WebDriverAutomation.h"

#include <algorithm>
#include <cstdio>

#include "engine/Log.h"

namespace CoinShell::Backends::Desktop::Gtk {

namespace {
constexpr gint64 ANSWER_GRACE_US = G_USEC_PER_SEC / 2;
}  // namespace

WebDriverAutomation::WebDriverAutomation(std::string name, std::string version, ViewSource view,
                                         std::function<bool()> shown, std::function<void()> ended)
    : name_(std::move(name)),
      version_(std::move(version)),
      view_(std::move(view)),
      shown_(std::move(shown)),
      ended_(std::move(ended)),
      context_(webkit_web_context_get_default()) {
    webkit_web_context_set_automation_allowed(context_, TRUE);
    g_signal_connect(context_, "automation-started", G_CALLBACK(OnAutomationStarted), this);
}

WebDriverAutomation::~WebDriverAutomation() {
    // The handlers and weak references carry a raw pointer to this object, so they must be gone
    // before it is.
    g_signal_handlers_disconnect_by_data(context_, this);
    Forget();
}

// Lets go of the tracked session and view without calling ended_, so replacing a session does not
// end the shell. Both pointers may already be null, which makes a repeated call harmless.
void WebDriverAutomation::Forget() {
    if (session_) {
        g_signal_handlers_disconnect_by_data(session_, this);
        g_object_weak_unref(G_OBJECT(session_), OnSessionGone, this);
        session_ = nullptr;
    }
    if (handedOut_) {
        g_signal_handlers_disconnect_by_data(handedOut_, this);
        g_object_remove_weak_pointer(G_OBJECT(handedOut_), reinterpret_cast<gpointer*>(&handedOut_));
        handedOut_ = nullptr;
    }
}

void WebDriverAutomation::OnAutomationStarted(WebKitWebContext*, WebKitAutomationSession* session,
                                              gpointer self) {
    auto* automation = static_cast<WebDriverAutomation*>(self);
    automation->Forget();
    automation->session_ = session;
    g_object_weak_ref(G_OBJECT(session), OnSessionGone, self);

    // The server matches the client's browser name and version against these.
    unsigned major = 0;
    unsigned minor = 0;
    unsigned micro = 0;
    // Parts that do not parse keep their zero: "2.5" gives 2, 5, 0.
    std::sscanf(automation->version_.c_str(), "%u.%u.%u", &major, &minor, &micro);
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, automation->name_.c_str());
    webkit_application_info_set_version(info, static_cast<guint64>(major), static_cast<guint64>(minor),
                                        static_cast<guint64>(micro));
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);

    g_signal_connect(session, "create-web-view", G_CALLBACK(OnCreateWebView), self);
    Engine::Log::Info(std::string("Automation: session ") + webkit_automation_session_get_id(session) +
                      " started");
}

WebKitWebView* WebDriverAutomation::OnCreateWebView(WebKitAutomationSession*, gpointer self) {
    auto* automation = static_cast<WebDriverAutomation*>(self);
    // Set before the wait and even when no view is found, because WaitForSession waits for the
    // question and not for its success.
    automation->asked_ = true;
    WebKitWebView* view = automation->WaitForView();
    if (!view) {
        Engine::Log::Warning("Automation: the shell has no web view to hand to the session");
        return nullptr;
    }
    // Automation control is fixed when a view is constructed, so it cannot be switched on here.
    if (!webkit_web_view_is_controlled_by_automation(view)) {
        Engine::Log::Warning("Automation: the shell's web view was not made for automation");
        return nullptr;
    }
    // A session has one browsing context: the shell's view, however often it is asked for.
    if (automation->handedOut_ != view) {
        if (automation->handedOut_) {
            g_signal_handlers_disconnect_by_data(automation->handedOut_, self);
            g_object_remove_weak_pointer(G_OBJECT(automation->handedOut_),
                                         reinterpret_cast<gpointer*>(&automation->handedOut_));
        }
        automation->handedOut_ = view;
        // Clears handedOut_ if the view is destroyed first, so neither the comparison above nor
        // Forget touches a dead object.
        g_object_add_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(&automation->handedOut_));
        g_signal_connect(view, "close", G_CALLBACK(OnViewClosed), self);
    }
    return view;
}

WebKitWebView* WebDriverAutomation::WaitForView() {
    WebKitWebView* view = view_();
    if (view || !shown_()) {
        return view;
    }
    // A session may begin before the shell's first frames have made the view, or while the shell waits
    // for the network. WebKit wants the view at once, so the shell runs on here until it has one.
    Engine::Log::Info("Automation: waiting for the shell's web view");
    const gint64 deadline = g_get_monotonic_time() + VIEW_WAIT_SECONDS * G_USEC_PER_SEC;
    while (!view && shown_() && g_get_monotonic_time() < deadline) {
        g_main_context_iteration(nullptr, TRUE);
        view = view_();
    }
    return view;
}

void WebDriverAutomation::WaitForSession(double seconds) {
    const gint64 deadline = g_get_monotonic_time() + static_cast<gint64>(seconds * G_USEC_PER_SEC);
    // The timer wakes the loop to look at the clock when nothing else happens.
    const guint wake = g_timeout_add(
        100, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    while (!asked_ && g_get_monotonic_time() < deadline) {
        g_main_context_iteration(nullptr, TRUE);
    }
    // The answer to the session goes out from the loop too.
    const gint64 sent = std::min(deadline, g_get_monotonic_time() + ANSWER_GRACE_US);
    // With a 10 second limit, a request at 3 s keeps the loop running until 3.5 s, and one at 9.8
    // s only until 10 s. If nobody asked, the deadline has passed and this loop is skipped.
    while (g_get_monotonic_time() < sent) {
        g_main_context_iteration(nullptr, TRUE);
    }
    g_source_remove(wake);
}

bool WebDriverAutomation::StartedByServer() {
    const char* server = g_getenv("WEBKIT_INSPECTOR_SERVER");
    // A variable that is set but empty counts as absent.
    return server && *server;
}

void WebDriverAutomation::RefuseSession(double seconds) {
    if (!gtk_init_check()) {
        return;
    }
    // With shown answering false, WaitForView returns null at once instead of waiting for a view.
    // End accepts the empty ended callback.
    WebDriverAutomation refusal(
        "coin-shell", "0.0.0", [] { return static_cast<WebKitWebView*>(nullptr); }, [] { return false; },
        nullptr);
    refusal.WaitForSession(seconds);
}

void WebDriverAutomation::OnViewClosed(WebKitWebView*, gpointer self) {
    Engine::Log::Info("Automation: the session closed the web view");
    static_cast<WebDriverAutomation*>(self)->End();
}

void WebDriverAutomation::OnSessionGone(gpointer self, GObject*) {
    auto* automation = static_cast<WebDriverAutomation*>(self);
    // The session is being finalised: only the reference held here is dropped.
    automation->session_ = nullptr;
    Engine::Log::Info("Automation: the session ended");
    // Comes last, since the callback may destroy this object; session_ must be null by then, or
    // Forget would work on a session being finalised.
    automation->End();
}

void WebDriverAutomation::End() {
    if (ended_) {
        // Moved to a local so that the callable outlives this object if the call destroys it.
        // Emptying the member first makes a second End, such as the session going after its view
        // closed, do nothing.
        auto ended = std::move(ended_);
        ended_ = nullptr;
        ended();
    }
}

}  // namespace CoinShell::Backends::Desktop::Gtk
