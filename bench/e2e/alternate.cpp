// Compares forms of the 100 B echo inside one bare WebKitGTK view, taking turns in rounds of 500 round
// trips, so that every form meets the same launch: a launch of WebKit keeps one level of speed for its
// whole life, and forms measured in launches of their own differ by more between launches than
// between forms. Three comparisons, one per run:
//   handover: the page posts through the raw handler, or through the shell's bridge scripts (the
//             page's script hands the text to the bridge's world in an event, whose script posts
//             the address and the text to the handler registered there; the first text of a task
//             goes over at once);
//   guard:    the answer's script alone, or after the check of the document's origin that the shell
//             put before it until the address was checked, or after the check of the address;
//   parts:    the answer's script alone, after the shell's former check of the address, after a
//             read of location alone, and after the same comparisons of a constant text: every form
//             padded with a comment to one length, as the size of a script alone moves how often the
//             web process's allocator takes fresh pages;
//   seal:     the answer's script alone, after the former check of the address, and after the
//             shell's check of the document's seal, padded as in parts.
// It prints the median and every round's mean time per round trip, per form, and then the CPU time
// of the UI process's and the web process's main threads per round trip (the median over the
// rounds), which the waits of a round trip do not blur, and the web process's minor page faults per
// round trip.
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "backends/desktop/gtk/BridgeScript.h"

#include "Evaluated.h"

using namespace CoinShell;

namespace {

// What the bridge's world puts before the texts of this page.
constexpr std::string_view ADDRESS_LINE = "http://127.0.0.1/\n";

// The page: a round trip is a "GetSaveData" request and its answer through myGameInstance.SendMessage.
// FORMS names the forms in turn; the native side learns a round's form from the "FORM n" line.
constexpr const char* PAGE = R"HTML(<html><body><script>
const handler = window.webkit.messageHandlers.coinShell;
const comparison = location.hash.slice(1);
const forms = comparison === 'handover' ? ['raw', 'bridge'] :
  comparison === 'guard' ? ['none', 'origin', 'address'] :
  comparison === 'seal' ? ['none', 'address', 'seal'] : ['none', 'address', 'location', 'constant'];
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
// The shell's former check of the address: comparisons, which the document cannot replace.
constexpr std::string_view ADDRESS_GUARD =
    "{ const h = location.href; if (!((h >= 'http://127.0.0.1/' && h < 'http://127.0.0.1\\x30'))) { throw "
    "'coin-shell: the page is not trusted'; } }\n";
// The parts of that check: the read of location alone, and the comparisons of a constant text.
constexpr std::string_view LOCATION_READ = "location;\n";
constexpr std::string_view CONSTANT_GUARD =
    "{ const h = 'http://127.0.0.1/x'; if (!((h >= 'http://127.0.0.1/' && h < 'http://127.0.0.1\\x30'))) { "
    "throw 'coin-shell: the page is not trusted'; } }\n";
// The shell's check since: that the document holds the seal the bridge's script gave it as it
// started, for the address it began with.
constexpr std::string_view SEAL = "0f3a9c1d7e5b42a8b6c0d9e1f2a3b4c5";
constexpr std::string_view SEAL_GUARD =
    "{ let s; try { s = __coinShellSeal; } catch (e) {} if (s !== '0f3a9c1d7e5b42a8b6c0d9e1f2a3b4c5') { "
    "throw 'coin-shell: the page is not trusted'; } }\n";
// The length every form of the parts comparison is padded to.
constexpr std::size_t PADDED_LENGTH = 660;

struct Run {
    WebKitWebView* view = nullptr;
    GMainLoop* loop = nullptr;
    bool guards = false;
    int form = 0;
    std::string answers[4];
    // CPU time of the two main threads per round, by form: the round's wall time drifts with the
    // machine's speed and its waits, the threads' own run time far less.
    std::size_t forms = 0;
    int measured = -1;
    int rounds = 0;
    long long uiAt = 0, webAt = 0, faultsAt = 0;
    pid_t web = 0;
    std::vector<double> uiRounds[8], webRounds[8], faultRounds[8];
};

// The run time of a thread in nanoseconds, from the scheduler's statistics.
long long RunNanoseconds(pid_t process, pid_t thread) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/task/%d/schedstat", process, thread);
    long long ns = 0;
    if (FILE* file = std::fopen(path, "r")) {
        if (std::fscanf(file, "%lld", &ns) != 1) {
            ns = 0;
        }
        std::fclose(file);
    }
    return ns;
}

// The minor page faults of a process so far: the tenth field of its stat line, counted from the
// one after the name, which may hold spaces.
long long MinorFaults(pid_t process) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", process);
    char line[1024] = {};
    FILE* file = std::fopen(path, "r");
    if (!file) {
        return 0;
    }
    const bool read = std::fgets(line, sizeof line, file) != nullptr;
    std::fclose(file);
    const char* field = read ? std::strrchr(line, ')') : nullptr;
    // After the name: state (3), parent (4), group (5), session (6), terminal (7), its group (8),
    // flags (9), minor faults (10).
    for (int at = 2; field && at < 10; ++at) {
        field = std::strchr(field + 1, ' ');
    }
    return field ? std::atoll(field + 1) : 0;
}

// Whether the process is this one or one of its descendants (WebKit starts its web process through
// a launcher of its own).
bool DescendsFromThis(pid_t pid) {
    for (int depth = 0; depth < 16 && pid > 1; ++depth) {
        if (pid == getpid()) {
            return true;
        }
        char path[64], comm[64] = {};
        std::snprintf(path, sizeof path, "/proc/%d/stat", pid);
        FILE* file = std::fopen(path, "r");
        if (!file) {
            return false;
        }
        int self = 0, parent = 0;
        char state = 0;
        const bool read = std::fscanf(file, "%d (%63[^)]) %c %d", &self, comm, &state, &parent) == 4;
        std::fclose(file);
        if (!read) {
            return false;
        }
        pid = parent;
    }
    return false;
}

// The web process this program started: the child named as WebKit names it.
pid_t WebProcess() {
    GDir* dir = g_dir_open("/proc", 0, nullptr);
    pid_t found = 0;
    while (const char* name = dir ? g_dir_read_name(dir) : nullptr) {
        const pid_t pid = static_cast<pid_t>(std::atoi(name));
        char path[64], comm[64] = {};
        std::snprintf(path, sizeof path, "/proc/%d/stat", pid);
        FILE* file = pid > 0 ? std::fopen(path, "r") : nullptr;
        if (!file) {
            continue;
        }
        int self = 0, parent = 0;
        char state = 0;
        const bool read = std::fscanf(file, "%d (%63[^)]) %c %d", &self, comm, &state, &parent) == 4;
        std::fclose(file);
        if (read && std::strncmp(comm, "WebKitWebProces", 15) == 0 && DescendsFromThis(parent)) {
            found = pid;
        }
    }
    if (dir) {
        g_dir_close(dir);
    }
    return found;
}

// Charges the CPU time since the last mark to the form of the round that ended; the first cycle
// of rounds warms up and is not charged.
void Mark(Run& run, int next, std::size_t forms) {
    if (!run.web) {
        run.web = WebProcess();
    }
    const long long ui = RunNanoseconds(getpid(), getpid());
    const long long web = run.web ? RunNanoseconds(run.web, run.web) : 0;
    const long long faults = run.web ? MinorFaults(run.web) : 0;
    if (run.measured >= 0 && run.rounds >= static_cast<int>(forms)) {
        run.uiRounds[run.measured].push_back(static_cast<double>(ui - run.uiAt) / 500.0 / 1000.0);
        run.webRounds[run.measured].push_back(static_cast<double>(web - run.webAt) / 500.0 / 1000.0);
        run.faultRounds[run.measured].push_back(static_cast<double>(faults - run.faultsAt) / 500.0);
    }
    ++run.rounds;
    run.measured = next;
    run.uiAt = ui;
    run.webAt = web;
    run.faultsAt = faults;
}

double Median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The text as the shell reads it; for the bridge's form, the address and the one text's length are
// taken off as the shell does (the page sends one text per task here).
void OnScriptMessage(WebKitUserContentManager*, JSCValue* value, gpointer data) {
    auto* run = static_cast<Run*>(data);
    GBytes* bytes = jsc_value_to_string_as_bytes(value);
    gsize size = 0;
    const auto* chars = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    std::string_view text(chars ? chars : "", chars ? size : 0);
    if (text.starts_with(ADDRESS_LINE)) {
        text.remove_prefix(ADDRESS_LINE.size());
        const size_t colon = text.find(':');
        text.remove_prefix(colon == std::string_view::npos ? text.size() : colon + 1);
    }
    if (text.starts_with("RESULT ")) {
        Mark(*run, -1, run->forms);
        std::printf("%.*s\n", static_cast<int>(text.size() - 7), text.data() + 7);
        for (std::size_t form = 0; form < run->forms; ++form) {
            std::printf(
                "form %zu: CPU per round trip, median of %zu rounds: UI %.2f us, web %.2f us; "
                "web process minor faults per round trip %.3f\n",
                form, run->webRounds[form].size(), Median(run->uiRounds[form]), Median(run->webRounds[form]),
                Median(run->faultRounds[form]));
        }
        std::fflush(stdout);
        g_main_loop_quit(run->loop);
    } else if (text.starts_with("FORM ")) {
        run->form = run->guards ? text[5] - '0' : 0;
        Mark(*run, text[5] - '0', run->forms);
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
    const bool known =
        argc == 2 && (std::strcmp(argv[1], "handover") == 0 || std::strcmp(argv[1], "guard") == 0 ||
                      std::strcmp(argv[1], "parts") == 0 || std::strcmp(argv[1], "seal") == 0);
    if (!known) {
        std::fprintf(stderr, "usage: alternate handover|guard|parts|seal\n");
        return 2;
    }
    gtk_init();
    Run run;
    const bool parts = std::strcmp(argv[1], "parts") == 0;
    const bool seal = std::strcmp(argv[1], "seal") == 0;
    run.guards = parts || seal || std::strcmp(argv[1], "guard") == 0;
    run.forms = parts ? 4 : run.guards ? 3 : 2;
    std::string envelope = "{\"key\":\"GetSaveData\",\"value\":[";
    for (int i = 0; i < 100; ++i) {
        envelope += std::to_string(97 + i % 26) + (i < 99 ? "," : "");
    }
    envelope += "]}";
    const std::string delivery = std::string(DELIVERY_START) + envelope + std::string(DELIVERY_END);
    if (parts || seal) {
        const std::string_view heads[] = {"", ADDRESS_GUARD, seal ? SEAL_GUARD : LOCATION_READ,
                                          CONSTANT_GUARD};
        for (std::size_t form = 0; form < run.forms; ++form) {
            const std::size_t fill = PADDED_LENGTH - heads[form].size() - delivery.size() - 4;
            run.answers[form] = std::string(heads[form]) + "/*" + std::string(fill, 'x') + "*/" + delivery;
        }
    } else {
        run.answers[0] = delivery;
        run.answers[1] = std::string(ORIGIN_GUARD) + delivery;
        run.answers[2] = std::string(ADDRESS_GUARD) + delivery;
    }

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    // The raw form's handler in the page's world, and the bridge's in its own, as the shell has it.
    constexpr const char* WORLD = "coin-shell-bridge";
    webkit_user_content_manager_register_script_message_handler(content, "coinShell", nullptr);
    webkit_user_content_manager_register_script_message_handler(content, "coinShell", WORLD);
    g_signal_connect(content, "script-message-received::coinShell", G_CALLBACK(OnScriptMessage), &run);
    // The shell's bridge scripts as the backend injects them, with the seal above.
    const std::string bounds = "['http://127.0.0.1/', 'http://127.0.0.1\\x30'";
    const std::string page =
        Backends::Desktop::Gtk::BridgeSource(Backends::Desktop::Gtk::PAGE_SCRIPT, bounds + "]");
    const std::string bridge = Backends::Desktop::Gtk::BridgeSource(
        Backends::Desktop::Gtk::BRIDGE_WORLD_SCRIPT, bounds + ", '" + std::string(SEAL) + "']");
    WebKitUserScript* script =
        webkit_user_script_new(page.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
    script = webkit_user_script_new_for_world(bridge.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                              WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, WORLD, nullptr,
                                              nullptr);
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
