// The reference for the end-to-end bench: a bare WebKitGTK view with one script message handler and
// an echo by script evaluation, carrying the same envelope texts as the shell. It decodes nothing:
// it keeps the text of the last "SetSaveData" envelope and answers "GetSaveData" with an envelope
// that carries the kept value, through the same delivery script the shell evaluates.
// It loads the page before it presents its window, as the shell does (--present-first: the other
// way round). With --batch its page script hands texts over as the shell's bridge does: the first
// text of a task at once, the rest of the task's texts together in one post when the task ends, each
// after its length and a colon; it then splits them apart and handles each.
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>

namespace {

constexpr const char* HANDLER_NAME = "coinShell";
constexpr const char* PAGE_SCRIPT =
    "window.CoinShell = Object.freeze({ postMessage: function (text) { "
    "window.webkit.messageHandlers.coinShell.postMessage(String(text)); } });";
// The batching form: "!" marks a post of framed texts, "=" one text as it is.
constexpr const char* BATCH_PAGE_SCRIPT =
    "(function () { const handler = window.webkit.messageHandlers.coinShell; let queued = ''; "
    "let pending = false; function handOver() { pending = false; if (queued !== '') { "
    "const texts = queued; queued = ''; handler.postMessage('!' + texts); } } "
    "window.CoinShell = Object.freeze({ postMessage: function (text) { const value = String(text); "
    "if (!pending) { pending = true; queueMicrotask(handOver); handler.postMessage('=' + value); return; } "
    "queued += value.length + ':' + value; } }); })();";
constexpr std::string_view DELIVERY_START =
    "myGameInstance.SendMessage('NativeMessageMediator', 'OnWebViewMessage', '";
constexpr std::string_view DELIVERY_END = "');";
constexpr std::string_view SET_PREFIX = "{\"key\":\"SetSaveData\",";
constexpr std::string_view GET_PREFIX = "{\"key\":\"GetSaveData\",";

struct Echo {
    WebKitWebView* view = nullptr;
    // The envelope's members after the key, as the page sent them: "value":[...]}.
    std::string keptRest = "\"value\":[]}";
    bool seenFirst = false;
    bool batch = false;
};

void OnEvaluated(GObject* source, GAsyncResult* result, gpointer) {
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
    if (error) {
        std::fprintf(stderr, "raw-webkit: evaluation failed: %s\n", error->message);
        g_error_free(error);
    }
    if (value) {
        g_object_unref(value);
    }
}

void Handle(Echo* echo, std::string_view text) {
    if (text.starts_with(SET_PREFIX)) {
        echo->keptRest.assign(text.substr(SET_PREFIX.size()));
    } else if (text.starts_with(GET_PREFIX)) {
        std::string script;
        script.reserve(DELIVERY_START.size() + GET_PREFIX.size() + echo->keptRest.size() +
                       DELIVERY_END.size());
        script.append(DELIVERY_START).append(GET_PREFIX).append(echo->keptRest).append(DELIVERY_END);
        webkit_web_view_evaluate_javascript(echo->view, script.c_str(), static_cast<gssize>(script.size()),
                                            nullptr, nullptr, nullptr, OnEvaluated, nullptr);
    }
}

// The framed texts of a batch: lengths in UTF-16 units, as the page counts them; the bench's texts
// are ASCII, so a unit is a byte.
void HandleBatch(Echo* echo, std::string_view texts) {
    while (!texts.empty()) {
        const size_t colon = texts.find(':');
        if (colon == std::string_view::npos) {
            return;
        }
        size_t length = 0;
        for (char c : texts.substr(0, colon)) {
            length = length * 10 + static_cast<size_t>(c - '0');
        }
        texts.remove_prefix(colon + 1);
        Handle(echo, texts.substr(0, length));
        texts.remove_prefix(std::min(length, texts.size()));
    }
}

void OnScriptMessage(WebKitUserContentManager*, JSCValue* value, gpointer data) {
    auto* echo = static_cast<Echo*>(data);
    if (!echo->seenFirst) {
        echo->seenFirst = true;
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        std::printf("first-message %.6f\n", std::chrono::duration<double>(now).count());
        std::fflush(stdout);
    }
    char* raw = jsc_value_to_string(value);
    const std::string_view text = raw ? raw : "";
    if (!echo->batch) {
        Handle(echo, text);
    } else if (text.starts_with('!')) {
        HandleBatch(echo, text.substr(1));
    } else if (text.starts_with('=')) {
        Handle(echo, text.substr(1));
    }
    g_free(raw);
}

gboolean OnCloseRequest(GtkWindow*, gpointer loop) {
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
    return FALSE;
}

}  // namespace

int main(int argc, char** argv) {
    bool presentFirst = false;
    Echo echo;
    const char* url = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--present-first") {
            presentFirst = true;
        } else if (arg == "--batch") {
            echo.batch = true;
        } else if (!url && !arg.starts_with("--")) {
            url = argv[i];
        } else {
            url = nullptr;
            break;
        }
    }
    if (!url) {
        std::fprintf(stderr, "usage: raw-webkit [--present-first] [--batch] URL\n");
        return 2;
    }
    gtk_init();
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    webkit_user_content_manager_register_script_message_handler(content, HANDLER_NAME, nullptr);
    g_signal_connect(content, "script-message-received::coinShell", G_CALLBACK(OnScriptMessage), &echo);
    WebKitUserScript* script = webkit_user_script_new(
        echo.batch ? BATCH_PAGE_SCRIPT : PAGE_SCRIPT, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);

    echo.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content, nullptr));
    GtkWidget* window = gtk_window_new();
    // The shell's default window size, so both render the same page area.
    gtk_window_set_default_size(GTK_WINDOW(window), 480, 854);
    gtk_window_set_child(GTK_WINDOW(window), GTK_WIDGET(echo.view));
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    g_signal_connect(window, "close-request", G_CALLBACK(OnCloseRequest), loop);
    if (presentFirst) {
        gtk_window_present(GTK_WINDOW(window));
        webkit_web_view_load_uri(echo.view, url);
    } else {
        webkit_web_view_load_uri(echo.view, url);
        gtk_window_present(GTK_WINDOW(window));
    }
    g_main_loop_run(loop);
    g_main_loop_unref(loop);
    g_object_unref(content);
    return 0;
}
