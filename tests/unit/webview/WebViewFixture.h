#pragma once

#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "backends/sim/SimEngine.h"
#include "engine/Component.h"
#include "engine/SceneObject.h"
#include "webview/WebViewClient.h"

namespace WebViewTest {

// Starts routines the way the host client does: on a component other than the web view host.
class Starter : public CoinShell::Engine::Component {};

inline std::string Escaped(std::string text) {
    for (size_t at = text.find(' '); at != std::string::npos; at = text.find(' ', at)) {
        text.replace(at, 1, "%20");
    }
    return text;
}

// The sim clock's reading in every web-view test (fields all different, so a swap shows), and its
// text in the sim's invariant culture: the short date, a space, the long time.
inline std::tm ClockReading() {
    std::tm time{};
    time.tm_year = 126;
    time.tm_mon = 2;
    time.tm_mday = 4;
    time.tm_hour = 5;
    time.tm_min = 6;
    time.tm_sec = 7;
    return time;
}
inline const std::string DATE_TEXT = "03/04/2026 05:06:07";

struct Fixture : ::testing::Test {
    CoinShell::Backends::Sim::SimEngine sim;
    CoinShell::Engine::SceneObject& hostObject = sim.runtime().CreateObject("WebViewClient");
    WebViewClient& client = hostObject.AddComponent<WebViewClient>();
    Starter& starter = sim.runtime().CreateObject("Starter").AddComponent<Starter>();

    Fixture() { sim.device.SetLocalTime(ClockReading()); }

    // Starts the web view as the host client does.
    CoinShell::Backends::Sim::SimWebView* Start(const std::string& url) {
        client.Url = url;
        starter.StartCoroutine(client.StartWebView());
        return sim.webViews.Last();
    }
};

}  // namespace WebViewTest
