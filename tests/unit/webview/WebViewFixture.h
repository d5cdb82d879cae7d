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
class Starter : public Engine::Component {};

inline std::string Escaped(std::string text) {
    for (size_t at = text.find(' '); at != std::string::npos; at = text.find(' ', at)) {
        text.replace(at, 1, "%20");
    }
    return text;
}

inline std::string GeneralDateTimeNow(const Engine::Culture& culture) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return culture.FormatGeneralDateTime(local);
}

struct Fixture : ::testing::Test {
    Engine::Sim::SimEngine sim;
    Engine::SceneObject& hostObject = sim.runtime().CreateObject("WebViewClient");
    WebViewClient& client = hostObject.AddComponent<WebViewClient>();
    Starter& starter = sim.runtime().CreateObject("Starter").AddComponent<Starter>();
    std::string dateBefore;
    std::string dateAfter;

    // Starts the web view as the host client does, noting the date text around the start.
    Engine::Sim::SimWebView* Start(const std::string& url) {
        client.Url = url;
        dateBefore = GeneralDateTimeNow(sim.culture);
        starter.StartCoroutine(client.StartWebView());
        dateAfter = GeneralDateTimeNow(sim.culture);
        return sim.webViews.Last();
    }

    // The loaded address expected around the date text the start used, which is either of the two
    // noted (the start may cross a second boundary).
    std::string ExpectLoaded(const std::string& actual, const std::string& prefix,
                             const std::string& suffix) {
        for (const auto& date : {dateBefore, dateAfter}) {
            if (actual == prefix + Escaped(date) + suffix) {
                return actual;
            }
        }
        return prefix + Escaped(dateBefore) + suffix;
    }
};

}  // namespace WebViewTest
