// Measures ways of handing a page's text to a native script message handler, and ways of delivering a
// large text back, in one bare WebKitGTK view: the raw handler in the page's world, the bridge's
// world hearing window.postMessage, the bridge's world hearing an event dispatched on the window, and
// the handler in the page's world behind a token that only the top frame's script holds.
// It prints one line of figures per variant and round, so that variants can be compared in one run.
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "Evaluated.h"

namespace {

// The handler registration and the bridge's user script must both name this world. A script sees
// window.webkit.messageHandlers.coinShell only in the world where the handler was registered, so
// with two different names the bridge would find no handler.
constexpr const char* WORLD = "handover-bridge";

// How the page's text reaches the handler.
struct Variant {
    // Matched against the first command line argument. PartOf also compares it with "raw", so
    // renaming that entry would send its plain strings down the path that reads object properties.
    // The table fills these fields by position: {"queued", page, bridge, false, false, true, true}
    // sets joined and framed and leaves token false, so a new field belongs at the end.
    const char* name = nullptr;
    const char* pageScript = nullptr;
    // Null also makes main register the handler in the page's own world and add no bridge script.
    const char* bridgeScript = nullptr;  // none: the handler lives in the page's world
    bool pair = false;                   // the handler receives [url, text] rather than {url, text}
    bool plain = false;                  // the handler receives the text alone (a floor, not a safe bridge)
    // PartOf looks at token only when this is set, so a token variant needs both flags. The first
    // line feed ends the address, and later ones belong to the text.
    bool joined = false;                 // the handler receives the address, a line feed and the text
    bool framed = false;                 // ...and the texts of one task, each after its length and a colon
    bool token = false;                  // ...all of it after the bridge script's token, in the page's world
};

// The page's side of the queued hand-over: the texts of one task go over in one event. With
// REUSED_EVENT one event object is dispatched again and again (initCustomEvent sets its text), so that
// the bridge's world wraps it once rather than once per hand-over.
#define QUEUED_PAGE(REUSED_EVENT)                                                                    \
    "(function () { const dispatch = EventTarget.prototype.dispatchEvent.bind(window);"              \
    " const later = window.queueMicrotask.bind(window); const TextEvent = CustomEvent;"              \
    " const init = Function.prototype.call.bind(CustomEvent.prototype.initCustomEvent);"             \
    " const toText = String; let queued = ''; let reusable = null; let dispatching = false;"         \
    " function handOver() { if (queued === '') { return; } const texts = queued; queued = '';"       \
    " let event; if (" REUSED_EVENT                                                                  \
    " && reusable !== null && !dispatching) { event = reusable;"                                     \
    " init(event, 'coinshellmessage', false, false, texts); } else {"                                \
    " event = new TextEvent('coinshellmessage', { detail: texts }); }"                               \
    " if (" REUSED_EVENT                                                                             \
    " && !dispatching) { reusable = event; }"                                                        \
    " const outer = dispatching; dispatching = true; try { dispatch(event); } finally {"             \
    " dispatching = outer; } }"                                                                      \
    " window.CoinShell = Object.freeze({ postMessage: function (text) { const value = toText(text);" \
    " if (queued === '') { later(handOver); } queued += value.length + ':' + value; } }); })();"

constexpr const char* QUEUED_BRIDGE =
    "(function () { const handler = window.webkit.messageHandlers.coinShell;"
    " const address = location.href + '\\n';"
    " window.addEventListener('coinshellmessage', function (event) { if (event.target !== window) {"
    " return; } const texts = event.detail; if (typeof texts !== 'string') { return; }"
    " handler.postMessage(address + texts); }, true); })();";

// The token form: the handler lives in the page's world, and the top frame's script proves itself with
// a secret in front of the address. TOKEN_PAGE hands over the texts of one task together, as
// the shell does; with QUEUED "false" every text goes over at once, without the microtask's delay.
#define TOKEN "5f0c6a1e9b2d47c8a3e1f0b9d2c4a687"
// QUEUED is pasted into the script's source, so it has to be a string literal holding a JavaScript
// boolean: "true" gives if (!true), and the texts then wait for the microtask. Both ways put the
// length and a colon before each text, so the native side reads them alike. Only the first text of
// a batch schedules handOver, because queued is empty just then; handOver empties it before
// posting, so the next text starts a new batch.
#define TOKEN_PAGE(QUEUED)                                                                               \
    "(function (token) { 'use strict'; const handler = window.webkit.messageHandlers.coinShell;"         \
    " const post = handler.postMessage.bind(handler); const later = window.queueMicrotask.bind(window);" \
    " const toText = String; const head = token + location.href + '\\n'; let queued = '';"               \
    " function handOver() { if (queued === '') { return; } const texts = queued; queued = '';"           \
    " post(head + texts); }"                                                                             \
    " window.CoinShell = Object.freeze({ postMessage: function (text) { const value = toText(text);"     \
    " if (!" QUEUED                                                                                      \
    ") { post(head + value.length + ':' + value); return; }"                                             \
    " if (queued === '') { later(handOver); } queued += value.length + ':' + value; } }); })('" TOKEN "');"

// The flags of an entry must describe what its script really posts, since PartOf trusts them to
// choose how to unpack the value. With a wrong flag the texts come out empty, OnText recognises
// none of them, the page waits for an echo that is never sent, and the run does not end. Names
// should stay unique, because main keeps the last match.
constexpr Variant VARIANTS[] = {
    {"token", TOKEN_PAGE("true"), nullptr, false, false, true, true, true},
    {"token-direct", TOKEN_PAGE("false"), nullptr, false, false, true, true, true},
    {"queued", QUEUED_PAGE("false"), QUEUED_BRIDGE, false, false, true, true},
    {"queued-reused", QUEUED_PAGE("true"), QUEUED_BRIDGE, false, false, true, true},
    {"raw",
     "window.CoinShell = Object.freeze({ postMessage: function (text) { "
     "window.webkit.messageHandlers.coinShell.postMessage(String(text)); } });",
     nullptr, false},
    {"raw-object",
     "window.CoinShell = Object.freeze({ postMessage: function (text) { "
     "window.webkit.messageHandlers.coinShell.postMessage({ url: String(location.href), "
     "text: String(text) }); } });",
     nullptr, false},
    {"event-text",
     "(function () { const dispatch = EventTarget.prototype.dispatchEvent; const Custom = CustomEvent;"
     " const w = window; window.CoinShell = Object.freeze({ postMessage: function (text) {"
     " dispatch.call(w, new Custom('coinshellmessage', { __proto__: null, detail: String(text) })); } });"
     " })();",
     "(function () { const handler = window.webkit.messageHandlers.coinShell;"
     " window.addEventListener('coinshellmessage', function (event) { const text = event.detail;"
     " if (typeof text !== 'string') { return; } handler.postMessage(text); }, true); })();",
     false, true},
    {"post-object",
     "(function () { const post = window.postMessage.bind(window); const target = location.origin;"
     " window.CoinShell = Object.freeze({ postMessage: function (text) {"
     " post({ coinShellMessage: String(text) }, target); } }); })();",
     "(function () { const handler = window.webkit.messageHandlers.coinShell;"
     " window.addEventListener('message', function (event) { if (event.source !== window) { return; }"
     " const data = event.data; if (data === null || typeof data !== 'object' ||"
     " typeof data.coinShellMessage !== 'string') { return; }"
     " handler.postMessage({ url: String(location.href), text: data.coinShellMessage }); }, true); })();",
     false},
    {"post-string",
     "(function () { const post = window.postMessage.bind(window); const target = location.origin;"
     " window.CoinShell = Object.freeze({ postMessage: function (text) { post(String(text), target); } });"
     " })();",
     "(function () { const handler = window.webkit.messageHandlers.coinShell;"
     " window.addEventListener('message', function (event) { if (event.source !== window) { return; }"
     " const data = event.data; if (typeof data !== 'string') { return; }"
     " handler.postMessage({ url: String(location.href), text: data }); }, true); })();",
     false},
    {"event-joined",
     "(function () { const dispatch = EventTarget.prototype.dispatchEvent; const Custom = CustomEvent;"
     " const w = window; window.CoinShell = Object.freeze({ postMessage: function (text) {"
     " dispatch.call(w, new Custom('coinshellmessage', { __proto__: null, detail: String(text) })); } });"
     " })();",
     "(function () { const handler = window.webkit.messageHandlers.coinShell;"
     " window.addEventListener('coinshellmessage', function (event) { const text = event.detail;"
     " if (typeof text !== 'string') { return; } handler.postMessage(String(location.href) + '\\n' + text); "
     "},"
     " true); })();",
     false, false, true},
    {"event-href",
     "(function () { const dispatch = EventTarget.prototype.dispatchEvent; const Custom = CustomEvent;"
     " const w = window; window.CoinShell = Object.freeze({ postMessage: function (text) {"
     " dispatch.call(w, new Custom('coinshellmessage', { __proto__: null, detail: String(text) })); } });"
     " })();",
     "(function () { const handler = window.webkit.messageHandlers.coinShell; let sent = '';"
     " window.addEventListener('coinshellmessage', function (event) { const text = event.detail;"
     " if (typeof text !== 'string') { return; } const href = String(location.href);"
     " if (href !== sent) { sent = href; } handler.postMessage(text); }, true); })();",
     false, true},
    {"event-prefix-nullproto",
     "(function () { const dispatch = EventTarget.prototype.dispatchEvent.bind(window);"
     " const TextEvent = CustomEvent; const toText = String; window.CoinShell = Object.freeze({"
     " postMessage: function (text) { dispatch(new TextEvent('coinshellmessage', { __proto__: null, detail: "
     "toText(text) })); } }); })();",
     "(function () { const handler = window.webkit.messageHandlers.coinShell;"
     " const address = location.href + '\\n';"
     " window.addEventListener('coinshellmessage', function (event) { if (event.target !== window) { return; "
     "}"
     " const text = event.detail; if (typeof text !== 'string') { return; }"
     " handler.postMessage(address + text); }, true); })();",
     false, false, true},
    {"event-prefix",
     "(function () { const dispatch = EventTarget.prototype.dispatchEvent.bind(window);"
     " const TextEvent = CustomEvent; const toText = String; window.CoinShell = Object.freeze({"
     " postMessage: function (text) { dispatch(new TextEvent('coinshellmessage', { detail: toText(text) })); "
     "} }); })();",
     "(function () { const handler = window.webkit.messageHandlers.coinShell;"
     " const address = location.href + '\\n';"
     " window.addEventListener('coinshellmessage', function (event) { if (event.target !== window) { return; "
     "}"
     " const text = event.detail; if (typeof text !== 'string') { return; }"
     " handler.postMessage(address + text); }, true); })();",
     false, false, true},
    {"event-object",
     "(function () { const dispatch = EventTarget.prototype.dispatchEvent; const Custom = CustomEvent;"
     " const w = window; window.CoinShell = Object.freeze({ postMessage: function (text) {"
     " dispatch.call(w, new Custom('coinshellmessage', { __proto__: null, detail: String(text) })); } });"
     " })();",
     "(function () { const handler = window.webkit.messageHandlers.coinShell;"
     " window.addEventListener('coinshellmessage', function (event) { const text = event.detail;"
     " if (typeof text !== 'string') { return; }"
     " handler.postMessage({ url: String(location.href), text: text }); }, true); })();",
     false},
    {"event-pair",
     "(function () { const dispatch = EventTarget.prototype.dispatchEvent; const Custom = CustomEvent;"
     " const w = window; window.CoinShell = Object.freeze({ postMessage: function (text) {"
     " dispatch.call(w, new Custom('coinshellmessage', { __proto__: null, detail: String(text) })); } });"
     " })();",
     "(function () { const handler = window.webkit.messageHandlers.coinShell;"
     " window.addEventListener('coinshellmessage', function (event) { const text = event.detail;"
     " if (typeof text !== 'string') { return; }"
     " handler.postMessage([String(location.href), text]); }, true); })();",
     true},
};

// The page: rounds of one-way messages, small echoes and large echoes, reported in one last text.
constexpr const char* PAGE = R"HTML(<!doctype html><html><body><script>
'use strict';
const encoder = new TextEncoder();
function envelope(key, text) { return JSON.stringify({ key: key, value: Array.from(encoder.encode(text)) }); }
const statuses = [];
for (let i = 0; i < 16; i++) { statuses.push(envelope('GameStatus', 'BenchStatus' + i)); }
const GET = envelope('GetSaveData', '');
let waiting = null;
window.myGameInstance = { SendMessage: function (r, m, text) {
  const arrived = performance.now();
  const resolve = waiting; waiting = null; if (resolve) { resolve(arrived); } } };
function ask(text) { return new Promise(function (resolve) { waiting = resolve; window.CoinShell.postMessage(text); }); }
async function echoes(count) {
  // The clock is coarse in this page, so the mean of many round trips is shown.
  const started = performance.now();
  let arrived = started;
  for (let i = 0; i < count; i++) { arrived = await ask(GET); }
  return (arrived - started) / count;
}
async function main() {
  const query = new URLSearchParams(location.hash.slice(1));
  const oneWay = Number(query.get('oneway')), rounds = Number(query.get('rounds'));
  const lines = [];
  for (let round = 0; round < rounds; round++) {
    const started = performance.now();
    for (let i = 0; i < oneWay; i++) { window.CoinShell.postMessage(statuses[i & 15]); }
    const posted = performance.now();
    const done = await ask(GET);
    const perSecond = oneWay / ((done - started) / 1000);
    const small = await echoes(1000);
    window.CoinShell.postMessage('BIG');
    const big = await echoes(20);
    window.CoinShell.postMessage('SMALL');
    // The page's own cost per text, apart from the handler's and the native side's.
    const postMicroseconds = (posted - started) * 1000 / oneWay;
    lines.push('one-way/s ' + Math.round(perSecond) + ' post-us ' + postMicroseconds.toFixed(2) + ' echo-100B-ms ' + small.toFixed(3) + ' echo-1MiB-ms ' + big.toFixed(2));
  }
  window.CoinShell.postMessage('RESULT ' + lines.join('|'));
}
setTimeout(main, 300);
</script></body></html>)HTML";

// The reply is placed between single quotes in a script. This works without escaping because Reply
// produces only double quotes, letters, digits and JSON punctuation; a reply with a single quote,
// a backslash or a line feed would break the literal.
constexpr std::string_view DELIVERY_START =
    "myGameInstance.SendMessage('NativeMessageMediator', 'OnWebViewMessage', '";
constexpr std::string_view DELIVERY_END = "');";

// The state of one run, shared by main and the message callback through the signal's user data. It
// lives on main's stack, so it must outlast the main loop, and its variant points into the static
// table.
struct Run {
    WebKitWebView* view = nullptr;
    GMainLoop* loop = nullptr;
    const Variant* variant = nullptr;
    // Either empty or one statement with its line feed. It is put in front of every reply, so its
    // cost shows up in the echo figures.
    std::string guard;
    std::string smallReply;
    // Both replies are built before the page loads, so that the time to build them stays out of
    // the measured round trips.
    std::string bigReply;
    // Says which reply the next request gets. The page switches it with the texts BIG and SMALL,
    // which are handled in order with its requests, so no reply is needed to confirm the switch.
    bool big = false;
};

// The text of a script value as the shell reads it: every byte, through GBytes.
std::string TextOf(JSCValue* value) {
    std::string text;
    // Anything that is not a string, such as an undefined property, gives an empty text, which the
    // callers treat as nothing received.
    if (value && jsc_value_is_string(value)) {
        GBytes* bytes = jsc_value_to_string_as_bytes(value);
        gsize size = 0;
        // GBytes returns a null pointer when it holds no bytes, hence the fallback to an empty
        // literal below. Assigning with an explicit size also keeps zero bytes inside the text,
        // where a C string would stop.
        const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
        text.assign(data ? data : "", size);
        // The text has its own copy by now, so the bytes can be released.
        g_bytes_unref(bytes);
    }
    return text;
}

// Unpacks the received value according to the variant's flags and returns the page's text without
// token and address. For framed variants the result is still the whole batch, which
// OnScriptMessage splits. An empty result stands for an empty text as well as for a value that was
// turned away: wrong token, no line feed or no address.
std::string PartOf(JSCValue* value, const Run& run) {
    // These forms carry no address, so there is nothing to check and the text is returned as it
    // came.
    if (run.variant->plain || std::strcmp(run.variant->name, "raw") == 0) {
        return TextOf(value);
    }
    if (run.variant->joined) {
        std::string whole = TextOf(value);
        if (run.variant->token) {
            // Leaves out the literal's closing zero byte, which makes 32 characters.
            constexpr size_t SIZE = sizeof(TOKEN) - 1;
            // Any script in the page's world can call a handler registered there, so a text that
            // does not begin with the token is dropped. The size is compared first, because memcmp
            // would otherwise read past the end of a shorter text.
            if (whole.size() < SIZE || std::memcmp(whole.data(), TOKEN, SIZE) != 0) {
                return std::string();
            }
            // The token has to go before the search below, so that a line feed at position 0 means
            // an empty address.
            whole.erase(0, SIZE);
        }
        const size_t end = whole.find('\n');
        return end == std::string::npos || end == 0 ? std::string() : whole.substr(end + 1);
    }
    // The remaining variants send two values, either by index or by name. Both getters return a
    // new reference, which is why both values are released at the end, even when the text is not
    // used.
    JSCValue* url = run.variant->pair ? jsc_value_object_get_property_at_index(value, 0)
                                      : jsc_value_object_get_property(value, "url");
    JSCValue* text = run.variant->pair ? jsc_value_object_get_property_at_index(value, 1)
                                       : jsc_value_object_get_property(value, "text");
    const std::string address = TextOf(url);
    // The text is read only if the address came as a non-empty string, so the object forms keep
    // the same rule as the joined one.
    std::string result = address.empty() ? std::string() : TextOf(text);
    g_object_unref(url);
    g_object_unref(text);
    return result;
}

// Builds the complete delivery script around a JSON array of size numbers. The size counts array
// elements, not characters: 26 elements with their commas take 101 characters, so 1048576 elements
// make a script of about 4.07 million characters. Reply(3) holds "value":[97,98,99].
std::string Reply(size_t size) {
    std::string reply = "{\"key\":\"GetSaveData\",\"value\":[";
    for (size_t i = 0; i < size; ++i) {
        // The numbers run from 97 to 122 and then start over, so the reply mixes values of two and
        // three digits.
        reply += std::to_string(97 + i % 26);
        // A comma follows each element but the last, since JSON allows no trailing comma. A size
        // of 0 skips the loop and leaves an empty array.
        reply += i + 1 < size ? "," : "";
    }
    reply += "]}";
    std::string script(DELIVERY_START);
    script.append(reply).append(DELIVERY_END);
    return script;
}

void OnText(Run* run, const std::string& text);

// Receives every value the page or the bridge posts. Unframed variants bring one text per message,
// while framed ones bring a batch that is split here and passed to OnText one text at a time, in
// the order the page sent them.
void OnScriptMessage(WebKitUserContentManager*, JSCValue* value, gpointer data) {
    auto* run = static_cast<Run*>(data);
    const std::string part = PartOf(value, *run);
    if (!run->variant->framed) {
        OnText(run, part);
        return;
    }
    // The page's texts are ASCII, so a length in UTF-16 units is one in bytes.
    std::string_view rest = part;
    // For "3:BIG5:SMALL" the colon is at 1 and the length is 3, so "BIG" is taken from position 2
    // and 1 + 1 + 3 = 5 characters are removed. That leaves "5:SMALL" for the next pass. An empty
    // part, as PartOf returns for a refused value, never enters the loop.
    while (!rest.empty()) {
        const size_t colon = rest.find(':');
        // Without a colon no length can be read, so the rest of the batch is dropped; texts
        // already passed on stay handled.
        if (colon == std::string_view::npos) {
            return;
        }
        // The digits are copied into a string because strtoul needs a closing zero byte, which a
        // view into the batch does not have.
        const size_t length = std::strtoul(std::string(rest.substr(0, colon)).c_str(), nullptr, 10);
        // When fewer characters are left than the length announces, substr returns just those.
        OnText(run, std::string(rest.substr(colon + 1, length)));
        // Capped at what is left, because removing more than a view holds is undefined.
        rest.remove_prefix(std::min(rest.size(), colon + 1 + length));
    }
}

// Acts on a single text from the page. The status texts match no branch and are dropped on
// purpose: they measure only the way here. The page sends a request after them, and as texts are
// handled in order, its echo tells the page that all of them have arrived.
void OnText(Run* run, const std::string& text) {
    if (text.starts_with("RESULT ")) {
        // Skips the 7 characters of "RESULT ". The rounds stay on one line, separated by the page
        // with a vertical bar.
        std::printf("%s guard=%s: %s\n", run->variant->name, run->guard.empty() ? "no" : "yes",
                    text.c_str() + 7);
        std::fflush(stdout);
        // Lets g_main_loop_run in main return, which ends the program.
        g_main_loop_quit(run->loop);
    } else if (text == "BIG" || text == "SMALL") {
        // Only the switch is set and nothing is sent back. In the queued variants BIG and the
        // first large request arrive in the same batch, so the switch must take effect before the
        // next text is handled.
        run->big = text == "BIG";
    } else if (text.starts_with("{\"key\":\"GetSaveData\"")) {
        // Bound by reference, so the large reply is copied once, into the script, and not twice.
        const std::string& reply = run->big ? run->bigReply : run->smallReply;
        std::string script;
        // Reserving the full size avoids growing and copying a buffer of several megabytes while
        // the page is timing the round trip.
        script.reserve(run->guard.size() + reply.size());
        script.append(run->guard).append(reply);
        // The null world name runs the script in the page's own world, where myGameInstance is
        // defined; in the bridge's world that name would not exist. The call returns before the
        // script has run, and its outcome goes to OnEvaluated. The cast is there because the
        // callback's user data is a pointer to non-const.
        webkit_web_view_evaluate_javascript(run->view, script.c_str(), static_cast<gssize>(script.size()),
                                            nullptr, nullptr, nullptr, OnEvaluated,
                                            const_cast<char*>("handover"));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: handover VARIANT [guard] [ONE-WAY [ROUNDS]]\n");
        return 2;
    }
    gtk_init();
    Run run;
    // The pointer refers to the static table, so it stays valid for the whole run.
    for (const Variant& variant : VARIANTS) {
        if (std::strcmp(variant.name, argv[1]) == 0) {
            run.variant = &variant;
        }
    }
    // Checked before the replies are built and the view is created, as everything after this reads
    // the variant.
    if (!run.variant) {
        std::fprintf(stderr, "handover: no variant %s\n", argv[1]);
        return 2;
    }
    if (argc > 2 && std::strcmp(argv[2], "guard") == 0) {
        // The address given to load_html below has this origin, so the check passes and only its
        // cost is measured. If that address changes, this must change with it; otherwise each
        // delivery throws and the page never sees its echo. The line feed separates the check from
        // the reply's statement.
        run.guard = "if (!(location.origin === 'http://127.0.0.1')) { throw 'not trusted'; }\n";
    }
    // Both counts stay strings, because they are only passed on in the page's address, where the
    // page turns them into numbers.
    const char* oneWay = argc > 3 ? argv[3] : "10000";
    const char* rounds = argc > 4 ? argv[4] : "3";
    run.smallReply = Reply(100);
    run.bigReply = Reply(1048576);

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    const char* world = run.variant->bridgeScript ? WORLD : nullptr;
    // A variant without a bridge world keeps the handler in the page's world.
    webkit_user_content_manager_register_script_message_handler(content, "coinShell", world);
    // The part after the two colons must be the name registered above, since the signal is emitted
    // with that detail. Nothing is loaded yet, so no message can arrive before this connection is
    // made.
    g_signal_connect(content, "script-message-received::coinShell", G_CALLBACK(OnScriptMessage), &run);
    if (run.variant->bridgeScript) {
        // Injected at document start, so the listener is in place before the page's own scripts
        // can send a text. The top frame restriction keeps the bridge out of embedded frames.
        WebKitUserScript* bridge = webkit_user_script_new_for_world(
            run.variant->bridgeScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
            WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, WORLD, nullptr, nullptr);
        webkit_user_content_manager_add_script(content, bridge);
        // The manager holds its own reference to the script, so this one can go.
        webkit_user_script_unref(bridge);
    }
    // With no world named, this runs in the page's world, where it defines window.CoinShell before
    // the page's inline script uses it. Running first also lets a variant keep references to the
    // built-in functions as they were at the start.
    WebKitUserScript* page =
        webkit_user_script_new(run.variant->pageScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, page);
    webkit_user_script_unref(page);

    // The content manager can be given only when the view is created, so the handler and the
    // scripts are set up first. The last nullptr ends the property list.
    run.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content, nullptr));
    GtkWidget* window = gtk_window_new();
    gtk_window_set_default_size(GTK_WINDOW(window), 480, 854);
    // The window takes over the view, so the pointer kept in run is a borrowed one and is not
    // released here.
    gtk_window_set_child(GTK_WINDOW(window), GTK_WIDGET(run.view));
    run.loop = g_main_loop_new(nullptr, FALSE);
    gtk_window_present(GTK_WINDOW(window));
    // The counts travel in the fragment, for example "#oneway=10000&rounds=3", which the page
    // reads from location.hash. No server is needed: load_html takes the page from memory and uses
    // this address only as its base, which gives the page its origin.
    const std::string base = std::string("http://127.0.0.1/#oneway=") + oneWay + "&rounds=" + rounds;
    webkit_web_view_load_html(run.view, PAGE, base.c_str());
    // Returns once OnText has printed the result. Messages and script results are delivered from
    // inside this call, all while run is still alive.
    g_main_loop_run(run.loop);
    g_main_loop_unref(run.loop);
    // Gives up main's own reference from the constructor; the view holds another.
    g_object_unref(content);
    return 0;
}
