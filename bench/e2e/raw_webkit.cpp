// The reference for the end-to-end bench: a bare WebKitGTK view with one script message handler and
// an echo by script evaluation, carrying the same envelope texts as the shell. It decodes nothing:
// it keeps the text of the last "SetSaveData" envelope and answers "GetSaveData" with an envelope
// that carries the kept value, through the same delivery script the shell evaluates.
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>

namespace {

constexpr const char* HANDLER_NAME = "coinShell";
constexpr const char* PAGE_SCRIPT =
    "window.CoinShell = Object.freeze({ postMessage: function (text) { "
    "window.webkit.messageHandlers.coinShell.postMessage(String(text)); } });";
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
    g_free(raw);
}

gboolean OnCloseRequest(GtkWindow*, gpointer loop) {
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
    return FALSE;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: raw-webkit URL\n");
        return 2;
    }
    gtk_init();
    Echo echo;
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    webkit_user_content_manager_register_script_message_handler(content, HANDLER_NAME, nullptr);
    g_signal_connect(content, "script-message-received::coinShell", G_CALLBACK(OnScriptMessage), &echo);
    WebKitUserScript* script =
        webkit_user_script_new(PAGE_SCRIPT, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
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
    gtk_window_present(GTK_WINDOW(window));
    webkit_web_view_load_uri(echo.view, argv[1]);
    g_main_loop_run(loop);
    g_main_loop_unref(loop);
    g_object_unref(content);
    return 0;
}
