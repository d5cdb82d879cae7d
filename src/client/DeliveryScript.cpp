/*
 * Builds the JavaScript call that carries one key and value to the page, encoding the envelope
 * straight into the script.
 */
#include "client/DeliveryScript.h"

#include "webview/EnvelopeCodec.h"

namespace Sorvani::MiniGame::Coin {

std::string DeliveryScript(std::string_view prologue, std::string_view key, std::string_view value) {
    std::string script;
    // EncodedSize must agree with what AppendEncoded writes, or the buffer reallocates.
    script.reserve(prologue.size() + DELIVERY_SCRIPT_HEAD.size() + EnvelopeCodec::EncodedSize(key, value) +
                   DELIVERY_SCRIPT_TAIL.size());
    script.append(prologue).append(DELIVERY_SCRIPT_HEAD);
    EnvelopeCodec::AppendEncoded(script, key, value);
    script.append(DELIVERY_SCRIPT_TAIL);
    return script;
}

}  // namespace Sorvani::MiniGame::Coin
