#pragma once

#include <webkit/webkit.h>

#include <functional>
#include <string>

namespace CoinShell::Backends::Desktop::Gtk {

// Lets a WebDriver server (WebKitWebDriver) drive the shell's own web view. The server starts the
// program with WEBKIT_INSPECTOR_SERVER set and connects to it; each session it opens is handed the view
// that the shell made, so the page keeps its bridge, its origin rule and its notices. The view must have
// been created controlled by automation. When the session ends, be it by the client's quit or by the
// server's connection closing, the shell is told to end.
class WebDriverAutomation {
public:
    // The view the shell shows, or none while it has not made one yet.
    using ViewSource = std::function<WebKitWebView*()>;
    // How long a session asking for the view waits for the shell to make it (it waits for the network
    // first).
    static constexpr gint64 VIEW_WAIT_SECONDS = 60;

    // shown tells whether the shell's window is open, so a wait for the view ends with the window.
    WebDriverAutomation(std::string name, std::string version, ViewSource view, std::function<bool()> shown,
                        std::function<void()> ended);
    ~WebDriverAutomation();
    WebDriverAutomation(const WebDriverAutomation&) = delete;
    WebDriverAutomation& operator=(const WebDriverAutomation&) = delete;

    // Runs the main loop until a session has asked for the view (and been answered that there is
    // none) or the time is up. A shell that ends before the server has had that answer leaves the server
    // waiting for it without end; one that ends after it fails the client's new session at once.
    void WaitForSession(double seconds);

    // Whether a WebDriver server started this program: it hands the program the address of its
    // connection in WEBKIT_INSPECTOR_SERVER.
    static bool StartedByServer();
    // For a program that will not be driven: lets the server's session hear at once that there is no
    // view for it (within seconds), instead of leaving the server and the program waiting on each other.
    static void RefuseSession(double seconds);

private:
    static void OnAutomationStarted(WebKitWebContext*, WebKitAutomationSession* session, gpointer self);
    static WebKitWebView* OnCreateWebView(WebKitAutomationSession*, gpointer self);
    static void OnSessionGone(gpointer self, GObject* session);
    static void OnViewClosed(WebKitWebView* view, gpointer self);

    WebKitWebView* WaitForView();
    void Forget();
    void End();

    std::string name_;
    std::string version_;
    ViewSource view_;
    std::function<bool()> shown_;
    std::function<void()> ended_;
    WebKitWebContext* context_;
    // Not owned: the web context holds the session, and a weak reference says when it goes.
    WebKitAutomationSession* session_ = nullptr;
    WebKitWebView* handedOut_ = nullptr;
    bool asked_ = false;
};

}  // namespace CoinShell::Backends::Desktop::Gtk
