#pragma once

#include <string>
#include <string_view>

namespace CoinShell::Backends::Desktop::Gtk {

// The bridge's two scripts. The native handler is registered in a script world of the shell's own,
// which no page script and no frame can reach; only the bridge world's script posts to it. Both
// scripts are injected into the top frame at the start of each document, before any page script,
// and both first compare the document's own address with the trusted address prefixes (by >= and <,
// a trusted web origin and a slash, or "file://" and the packaged pages' folder): a document at any
// other address, a trusted host on another port among them, gets nothing from either, no
// window.CoinShell, no seal and no state. The allow-list patterns the view injects by do not tell
// ports apart, so this comparison is the rule.
//
// The page's script gives the page window.CoinShell.postMessage. The first text after a quiet spell
// goes over at once, as most tasks post one text and a round trip should not wait for the end of its
// task; the texts posted after it, until the queued hand-over runs at the end of the task's script,
// are queued and go over together then: one crossing costs far more than queuing a text. While a
// hand-over is pending every text is queued, and the queue is empty whenever none is, so the texts
// arrive in the order they were posted. A queue that would grow past a bound is handed over first.
// Each queued text is written after its length and a colon, so any text, with colons, line feeds or
// NULs, comes out as it went in; half a surrogate pair, which has no UTF-8 form and would lose the
// whole hand-over, becomes U+FFFD first. A long text that goes at once (the first of a task, or one
// past the queue's bound, after the queue) is handed over alone and unframed, in an event of its own:
// framed, it would be joined into a new string, a copy of megabytes that the bridge's world would make
// when it first reads it. The framed form of the last short text is kept, so a text posted again (a
// request without a value) is not framed anew. A hand-over crosses to the bridge's world as the string
// detail of an event dispatched on the top window, which a frame of another origin cannot reach; a
// string crosses without a copy. Every function the script calls is captured before any page script
// runs.
//
// The seal: every script the shell evaluates in the page first checks that its document holds the
// seal of a prefix trusted at that moment (a read of one property), so an answer that reaches a
// foreign document late does not run there. The seals live in the bridge world's script alone; the
// bridge's world hands the page's script its document's seal in an event while both run at the
// document's start, whichever of the two runs first, and the page's script keeps it as a property
// of the window that can be neither written nor removed.
inline constexpr std::string_view PAGE_SCRIPT = R"JS((function (trusted) {
  'use strict';
  const address = location.href;
  let admitted = false;
  for (let i = 0; i < trusted.length; i++) {
    if (address >= trusted[i][0] && address < trusted[i][1]) { admitted = true; break; }
  }
  if (!admitted) { return; }
  const QUEUE_LIMIT = 1048576;
  const KEPT_LENGTH = 4096;
  const dispatch = EventTarget.prototype.dispatchEvent.bind(window);
  const listen = EventTarget.prototype.addEventListener.bind(window);
  const unlisten = EventTarget.prototype.removeEventListener.bind(window);
  const call = Function.prototype.call;
  const detailOf = call.bind(Object.getOwnPropertyDescriptor(CustomEvent.prototype, 'detail').get);
  const cancel = call.bind(Event.prototype.preventDefault);
  const define = Object.defineProperty;
  const TextEvent = CustomEvent;
  const later = window.queueMicrotask.bind(window);
  const toText = String;
  const wellFormed = call.bind(String.prototype.toWellFormed);
  function take(event) {
    unlisten('coinshellseal', take, true);
    cancel(event);
    define(window, '__coinShellSeal', { value: detailOf(event) });
  }
  listen('coinshellseal', take, true);
  dispatch(new TextEvent('coinshellready'));
  function hand(texts) { dispatch(new TextEvent('coinshellmessage', { detail: texts })); }
  function handAlone(text) { dispatch(new TextEvent('coinshelltext', { detail: text })); }
  let queued = '';
  let pending = false;
  let keptText = null;
  let keptFramed = '';
  function flush() {
    if (queued === '') { return; }
    const texts = queued;
    queued = '';
    hand(texts);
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
          if (value.length > KEPT_LENGTH) {
            handAlone(value);
            return;
          }
          keptText = value;
          keptFramed = value.length + ':' + value;
        }
        hand(keptFramed);
        return;
      }
      if (value.length > QUEUE_LIMIT) {
        flush();
        handAlone(value);
        return;
      }
      const framed = value.length + ':' + value;
      if (queued.length + framed.length > QUEUE_LIMIT) { flush(); }
      queued += framed;
    }
  });
  define(window, 'CoinShell', { value: shell, writable: false, configurable: false });
})([)JS";

// The bridge world's script: it hears the hand-overs dispatched on the top window and posts them to
// the native handler after the document's address (of a web document its scheme, host and port, all
// that the shell judges of it; of a local one the whole address), ended by a line feed that a
// serialized address never holds. A text handed over alone is posted beside the address instead, as
// the array [address, text], so that it crosses as the page made it, without being joined into a new
// string. Nothing of the page's world reaches its built-ins.
//
// What crosses is bounded before it is posted. A text whose UTF-8 form exceeds the envelope limit
// goes as a refusal record with its size in its place: "!<n>b:" with its bytes, or "!<n>u:" with
// its UTF-16 code units when those alone exceed the limit (each takes a byte or more), so the shell
// logs it without ever holding it. Only texts longer than a third of the limit are measured, as no
// shorter one can exceed it. A hand-over whose framing does not read so ends with "?", which the
// shell reads as the end of what it may take. The shell says how far it has read: after every few MiB
// a hand-over of its own holds "#<document>.<count>:", and once the shell has read it, it calls
// __coinShellRead in this world (which no page script reaches) with the same two. A hand-over that
// would make what is posted but not yet read exceed the bound is refused, and the first refusal of a
// document is told to the shell by "~:".
inline constexpr std::string_view BRIDGE_WORLD_SCRIPT = R"JS((function (trusted) {
  'use strict';
  const address = location.href;
  let seal = null;
  for (let i = 0; i < trusted.length; i++) {
    if (address >= trusted[i][0] && address < trusted[i][1]) { seal = trusted[i][2]; break; }
  }
  if (seal === null) { return; }
  const LIMIT = 67108864;
  const MEASURED = Math.floor(LIMIT / 3);
  const HELD_LIMIT = 67108864;
  const READ_EVERY = 4194304;
  const DIGITS = /^[0-9]{1,10}$/;
  const ASCII_RUNS = /[\x00-\x7f]+/g;
  const handler = window.webkit.messageHandlers.coinShell;
  const local = location.protocol === 'file:';
  const origin = local ? address : location.protocol + '//' + location.host + '/';
  const head = origin + '\n';
  const documentId = String(Math.floor(Math.random() * 1e15));
  let sent = 0;
  let read = 0;
  let askedAt = 0;
  let refusalTold = false;
  function give() {
    return window.dispatchEvent(new CustomEvent('coinshellseal', { detail: seal, cancelable: true }));
  }
  if (give()) {
    window.addEventListener('coinshellready', function ready() {
      window.removeEventListener('coinshellready', ready, true);
      give();
    }, true);
  }
  // Each run of ASCII takes a byte a character and is counted by its length in one native pass; what
  // is left is counted a character at a time, with a dot in each run's place so that a surrogate on
  // either side of a run does not pair with the other.
  function bytesOf(text, from, to) {
    const part = text.slice(from, to);
    const rest = part.replace(ASCII_RUNS, '.');
    let bytes = part.length - rest.length;
    for (let i = 0; i < rest.length; i++) {
      const c = rest.charCodeAt(i);
      if (c < 0x80) { bytes += 1; } else if (c < 0x800) { bytes += 2; } else if (c >= 0xd800 && c < 0xdc00 &&
          i + 1 < rest.length && (rest.charCodeAt(i + 1) & 0xfc00) === 0xdc00) { bytes += 4; i++; } else { bytes += 3; }
    }
    return bytes;
  }
  // The refusal record in place of the text of units code units at from, or null when it may cross.
  function refusal(text, from, units) {
    if (units > LIMIT) { return '!' + units + 'u:'; }
    if (units > MEASURED) {
      const bytes = bytesOf(text, from, from + units);
      if (bytes > LIMIT) { return '!' + bytes + 'b:'; }
    }
    return null;
  }
  function bounded(texts) {
    if (texts.length <= MEASURED) { return texts; }
    let out = '';
    let at = 0;
    while (at < texts.length) {
      const colon = texts.indexOf(':', at);
      if (colon < 0 || !DIGITS.test(texts.slice(at, colon))) { return out + '?'; }
      const units = Number(texts.slice(at, colon));
      const end = colon + 1 + units;
      if (end > texts.length) { return out + '?'; }
      const refused = refusal(texts, colon + 1, units);
      out += refused === null ? texts.slice(at, end) : refused;
      at = end;
    }
    return out;
  }
  window.__coinShellRead = function (id, count) {
    if (id === documentId && count > read) { read = Math.min(count, sent); }
  };
  // Posts a hand-over of length characters unless too much would then wait unread, and after every
  // few MiB the request to say how far the shell has read, on its own: appended, it would join the
  // hand-over into a new text, a copy of the whole.
  function post(message, length) {
    if (sent !== read && sent - read + length > HELD_LIMIT) {
      if (!refusalTold) {
        refusalTold = true;
        handler.postMessage(head + '~:');
      }
      return;
    }
    sent += length;
    handler.postMessage(message);
    if (sent - askedAt >= READ_EVERY) {
      askedAt = sent;
      handler.postMessage(head + '#' + documentId + '.' + sent + ':');
    }
  }
  window.addEventListener('coinshellmessage', function (event) {
    const texts = event.target === window ? event.detail : null;
    if (typeof texts !== 'string') { return; }
    const message = head + bounded(texts);
    post(message, message.length);
  }, true);
  // A text handed over alone crosses as it is, beside the address rather than after it.
  window.addEventListener('coinshelltext', function (event) {
    const text = event.target === window ? event.detail : null;
    if (typeof text !== 'string') { return; }
    const refused = refusal(text, 0, text.length);
    if (refused !== null) {
      const message = head + refused;
      post(message, message.length);
      return;
    }
    post([origin, text], head.length + text.length);
  }, true);
})([)JS";

// What ends either script's call, after its array of entries.
inline constexpr std::string_view BRIDGE_SCRIPT_END = "]);\n";

// A script with its entries: array literals, joined by commas, of ['low', 'high'] for the page's
// script and ['low', 'high', 'seal'] for the bridge world's; a document whose address sorts at or
// after low and before high is trusted.
inline std::string BridgeSource(std::string_view script, std::string_view entries) {
    std::string source;
    source.reserve(script.size() + entries.size() + BRIDGE_SCRIPT_END.size());
    source.append(script).append(entries).append(BRIDGE_SCRIPT_END);
    return source;
}

}  // namespace CoinShell::Backends::Desktop::Gtk
