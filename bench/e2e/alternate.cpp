// Compares forms of the 100 B echo inside one bare WebKitGTK view, taking turns in rounds of 500 round
// trips, so that every form meets the same launch: a launch of WebKit keeps one level of speed for its
// whole life, and forms measured in launches of their own differ by more between launches than
// between forms. Two comparisons, one per run:
//   handover: the page posts through the raw handler, or through the shell's bridge script (the
//             token, the address and the text; the first text of a task goes over at once);
//   guard:    the answer's script alone, or after the check of the document's origin that the shell
//             puts before it, or after a check of its address instead.
// It prints the median and every round's mean time per round trip, per form.
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "backends/desktop/gtk/BridgeScript.h"

#include "Evaluated.h"

namespace {

constexpr std::string_view TOKEN = "5f0c6a1e9b2d47c8a3e1f0b9d2c4a687";

// The page: a round trip is a "GetSaveData" request and its answer through myGameInstance.SendMessage.
// FORMS names the forms in turn; the native side learns a round's form from the "FORM n" line.
constexpr const char* PAGE = R"HTML(<html><body><script>
const handler = window.webkit.messageHandlers.coinShell;
const comparison = location.hash.slice(1);
const forms = comparison === 'handover' ? ['raw', 'bridge'] : ['none', 'origin', 'address'];
const raw = function (text) { handler.postMessage(String(text)); };
const bridge = function (text) { window.CoinShell.postMessage(text); };
let waiting = null;
window.myGameInstance = { SendMessage: function (receiver, method, text) {
  if (waiting && text.startsWith('{"key":"GetSaveData"')) { const done = waiting; waiting = null; done(); } } };
const GET = JSON.stringify({ key: 'GetSaveData', value: [] });
function ask(post) { return new Promise(function (resolve) { waiting = resolve; post(GET); }); }
(async function () {
  const rounds = forms.map(function () { return []; });
  for (let round = -forms.length; round < 20 * forms.length; round++) {
    // Every other cycle takes the forms in the reverse order, so that a drift of the machine's speed
    // within a launch favours none of them.
    const at = ((round % forms.length) + forms.length) % forms.length;
    const cycle = Math.floor(round / forms.length);
    const form = cycle % 2 === 0 ? at : forms.length - 1 - at;
    raw('FORM ' + form);
    const post = comparison === 'handover' && form === 1 ? bridge : raw;
    const started = performance.now();
    for (let i = 0; i < 500; i++) { await ask(post); }
    if (round >= 0) { rounds[form].push((performance.now() - started) / 500 * 1000); }
  }
  const median = function (values) { const sorted = values.slice().sort(function (a, b) { return a - b; });
    return sorted[sorted.length >> 1].toFixed(1); };
  raw('RESULT ' + forms.map(function (name, i) { return name + ' median ' + median(rounds[i]) + ' us (' +
    rounds[i].map(function (v) { return v.toFixed(0); }).join(', ') + ')'; }).join('; '));
})();
</script></body></html>)HTML";

constexpr std::string_view DELIVERY_START =
    "myGameInstance.SendMessage('NativeMessageMediator', 'OnWebViewMessage', '";
constexpr std::string_view DELIVERY_END = "');";
constexpr std::string_view ORIGIN_GUARD =
    "if (!(location.origin === 'http://127.0.0.1')) { throw 'coin-shell: the page is not trusted'; }\n";
constexpr std::string_view ADDRESS_GUARD =
    "if (!location.href.startsWith('http://127.0.0.1/')) { throw 'coin-shell: the page is not trusted'; }\n";

struct Run {
    WebKitWebView* view = nullptr;
    GMainLoop* loop = nullptr;
    bool guards = false;
    int form = 0;
    std::string answers[3];
};

// The text as the shell reads it; for the bridge's form, the token, the address and the one text's
// length are taken off as the shell does (the page sends one text per task here).
void OnScriptMessage(WebKitUserContentManager*, JSCValue* value, gpointer data) {
    auto* run = static_cast<Run*>(data);
    GBytes* bytes = jsc_value_to_string_as_bytes(value);
    gsize size = 0;
    const auto* chars = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    std::string_view text(chars ? chars : "", chars ? size : 0);
    if (text.starts_with(TOKEN)) {
        text.remove_prefix(TOKEN.size());
        const size_t end = text.find('\n');
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        const size_t colon = text.find(':');
        text.remove_prefix(colon == std::string_view::npos ? text.size() : colon + 1);
    }
    if (text.starts_with("RESULT ")) {
        std::printf("%.*s\n", static_cast<int>(text.size() - 7), text.data() + 7);
        std::fflush(stdout);
        g_main_loop_quit(run->loop);
    } else if (text.starts_with("FORM ")) {
        run->form = run->guards ? text[5] - '0' : 0;
    } else if (text.starts_with("{\"key\":\"GetSaveData\"")) {
        const std::string& answer = run->answers[run->form];
        webkit_web_view_evaluate_javascript(run->view, answer.c_str(), static_cast<gssize>(answer.size()),
                                            nullptr, nullptr, nullptr, OnEvaluated,
                                            const_cast<char*>("alternate"));
    }
    g_bytes_unref(bytes);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || (std::strcmp(argv[1], "handover") != 0 && std::strcmp(argv[1], "guard") != 0)) {
        std::fprintf(stderr, "usage: alternate handover|guard\n");
        return 2;
    }
    gtk_init();
    Run run;
    run.guards = std::strcmp(argv[1], "guard") == 0;
    std::string envelope = "{\"key\":\"GetSaveData\",\"value\":[";
    for (int i = 0; i < 100; ++i) {
        envelope += std::to_string(97 + i % 26) + (i < 99 ? "," : "");
    }
    envelope += "]}";
    const std::string delivery = std::string(DELIVERY_START) + envelope + std::string(DELIVERY_END);
    run.answers[0] = delivery;
    run.answers[1] = std::string(ORIGIN_GUARD) + delivery;
    run.answers[2] = std::string(ADDRESS_GUARD) + delivery;

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    webkit_user_content_manager_register_script_message_handler(content, "coinShell", nullptr);
    g_signal_connect(content, "script-message-received::coinShell", G_CALLBACK(OnScriptMessage), &run);
    // The shell's bridge script as the backend injects it, with the token above.
    const std::string bridge =
        std::string(Engine::Desktop::BRIDGE_SCRIPT).append(TOKEN).append(Engine::Desktop::BRIDGE_SCRIPT_END);
    WebKitUserScript* script =
        webkit_user_script_new(bridge.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
    run.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content, nullptr));
    GtkWidget* window = gtk_window_new();
    gtk_window_set_default_size(GTK_WINDOW(window), 480, 854);
    gtk_window_set_child(GTK_WINDOW(window), GTK_WIDGET(run.view));
    run.loop = g_main_loop_new(nullptr, FALSE);
    gtk_window_present(GTK_WINDOW(window));
    webkit_web_view_load_html(run.view, PAGE, (std::string("http://127.0.0.1/#") + argv[1]).c_str());
    g_main_loop_run(run.loop);
    g_main_loop_unref(run.loop);
    g_object_unref(content);
    return 0;
}
