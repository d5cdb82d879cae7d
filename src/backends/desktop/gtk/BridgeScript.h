#pragma once

#include <string>
#include <string_view>

namespace Engine::Desktop {

// The bridge's script, in the page's own world, where the native handler is registered. Every frame
// of every origin in the view sees that handler, so the script proves itself with a secret that only
// it holds: the token goes in front of every hand-over, and the shell drops whatever does not begin
// with it. The token is the argument of the outer call, outside every function body, so no page
// script can read it through a function's source; it is kept in the closure alone. So are the seals:
// a secret per trusted address prefix, of which the document gets the one its own address begins
// with, as a property of its window that no script can change; every script the shell evaluates
// first checks that its document holds the seal of an origin trusted at that moment, a read of one
// property where reading the document's location costs several microseconds. Every function
// the script calls is captured before any page script runs, so a page that replaces them later
// (the handler's postMessage, String, Function.prototype.call) neither sees the texts nor changes
// where they go. The document's address is read once, as the document starts; a document keeps its
// origin for its whole life. Of a web document only the address's scheme, host and port go, which is
// all that the shell's check reads of it, and they keep every hand-over short; of a local document,
// whose path is what the check reads, the whole address. It goes after the token, ended by a line
// feed that a serialized address never holds.
//
// The first text after a quiet spell goes to the handler at once, as most tasks post one text and a
// round trip should not wait for the end of its task. The texts posted after it, until the queued
// hand-over runs at the end of the task's script, are queued and go over together then: one post
// costs far more than queuing a text. While a hand-over is pending every text is queued, and the
// queue is empty whenever none is, so the texts reach the handler in the order they were posted.
// A queue that would grow past a bound is handed over first, so that one hand-over stays of a size a
// string can hold.
// The message of the last text that went over at once is kept while that text is short, so a page
// that posts the same text again (a request without a value, a state it repeats) has it sent
// without building it anew; it is the same message, and strict equality of strings compares their
// characters, so no other text is ever sent in its place.
// Each text is written after its length and a colon, so that any text, with colons, line feeds or
// NULs, comes out as it went in, in the order it was posted; half a surrogate pair, which has no UTF-8
// form and would lose the whole hand-over, becomes U+FFFD first.
inline constexpr std::string_view BRIDGE_SCRIPT = R"JS((function (token, seals) {
  'use strict';
  // The seal of the document's trusted address, if it has one, chosen before any page script runs.
  // A property that can be neither written nor removed: no later script of this document takes it
  // away or puts another in its place, and a document of another origin never has it.
  const address = location.href;
  for (let i = 0; i < seals.length; i++) {
    if (address >= seals[i][0] && address < seals[i][1]) {
      Object.defineProperty(window, '__coinShellSeal', { value: seals[i][2] });
      break;
    }
  }
  const QUEUE_LIMIT = 1048576;
  const handler = window.webkit.messageHandlers.coinShell;
  const post = handler.postMessage.bind(handler);
  const later = window.queueMicrotask.bind(window);
  const toText = String;
  const wellFormed = Function.prototype.call.bind(String.prototype.toWellFormed);
  const local = location.protocol === 'file:';
  const head = token + (local ? address : location.protocol + '//' + location.host + '/') + '\n';
  const KEPT_LENGTH = 4096;
  let queued = '';
  let pending = false;
  let keptText = null;
  let keptMessage = '';
  function flush() {
    if (queued === '') { return; }
    const texts = queued;
    queued = '';
    post(head + texts);
  }
  function handOver() {
    pending = false;
    flush();
  }
  const shell = Object.freeze({
    postMessage: function (text) {
      const value = wellFormed(toText(text));
      if (!pending) {
        pending = true;
        later(handOver);
        if (value !== keptText) {
          const message = head + value.length + ':' + value;
          if (value.length > KEPT_LENGTH) {
            post(message);
            return;
          }
          keptText = value;
          keptMessage = message;
        }
        post(keptMessage);
        return;
      }
      const framed = value.length + ':' + value;
      if (queued.length + framed.length > QUEUE_LIMIT) { flush(); }
      queued += framed;
    }
  });
  Object.defineProperty(window, 'CoinShell', { value: shell, writable: false, configurable: false });
})(')JS";
// What comes between the token and the seals, and after the seals: the end of the outer call.
inline constexpr std::string_view BRIDGE_SCRIPT_SEALS = "', [";
inline constexpr std::string_view BRIDGE_SCRIPT_END = "]);\n";

// The bridge's script with its token and its seals: array literals ['low', 'high', 'seal'], joined
// by commas, of which a document whose address sorts at or after low and before high gets the seal.
inline std::string BridgeSource(std::string_view token, std::string_view seals) {
    std::string source;
    source.reserve(BRIDGE_SCRIPT.size() + token.size() + BRIDGE_SCRIPT_SEALS.size() + seals.size() +
                   BRIDGE_SCRIPT_END.size());
    source.append(BRIDGE_SCRIPT)
        .append(token)
        .append(BRIDGE_SCRIPT_SEALS)
        .append(seals)
        .append(BRIDGE_SCRIPT_END);
    return source;
}

}  // namespace Engine::Desktop
