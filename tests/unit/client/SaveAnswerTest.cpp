/*
 * Drives the client scene through page messages and direct writes to the stored settings, then
 * asks for the save with "GetSaveData" and compares the answer with the text expected at that
 * point. The first two tests walk tables of steps that share one scene, so a step starts from
 * whatever the step before it left stored, and their order matters. The later two look at the
 * delivery itself: the script text, the log line, the sent event and the debug text. Failures are
 * armed on the simulated settings just before the call that is to hit them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ClientScene.h"
#include "engine/Json.h"
#include "engine/StoredSettings.h"
#include "platform/SettingsStore.h"

using namespace CoinShell;

namespace {

using ClientTest::ClientScene;
using TestSupport::Delivery;
using SaveAnswers = ClientScene;

// Builds the JSON text that the "Config" setting holds for a save, so a test can change the save
// through the settings directly, without a page message the client would notice.
std::string Stored(const std::string& text) {
    return Engine::Json::Serialize(Sorvani::MiniGame::Coin::Game::SaveData{text});
}

// Every "GetSaveData" answer carries the save stored at that moment, however the save got there or
// failed to change, while the same save is answered again without being read and encoded anew.
TEST_F(SaveAnswers, EveryAnswerCarriesTheSaveStoredAtThatMoment) {
    // An empty act leaves the state alone, so that step checks a repeated answer. The functions
    // take the fixture as a parameter because the table is built from lambdas that mostly capture
    // nothing.
    struct Step {
        const char* what;
        std::function<void(SaveAnswers&)> act;
        std::string answered;
    };
    // 1 << 20 gives 1,048,576 characters. It is declared before the table because one step
    // captures it by reference.
    const std::string large(1 << 20, 'L');
    const std::vector<Step> steps = {
        {"a first save", [](SaveAnswers& t) { t.Page("SetSaveData", "one"); }, "one"},
        {"the same save again", [](SaveAnswers&) {}, "one"},
        {"another save", [](SaveAnswers& t) { t.Page("SetSaveData", "two"); }, "two"},
        {"a save stored by another path",
         [](SaveAnswers&) { Engine::StoredSettings::SetString("Config", Stored("three")); }, "three"},
        {"a store that failed",
         [](SaveAnswers& t) {
             // Arms one failure, which the page's save on the next line uses up. No exception
             // reaches the test from that path.
             t.sim->settings.FailNextWrite();
             t.Page("SetSaveData", "four");
         },
         "three"},
        {"a save of the same value", [](SaveAnswers& t) { t.Page("SetSaveData", "three"); }, "three"},
        {"a save of another text that reads the same",
         [](SaveAnswers&) { Engine::StoredSettings::SetString("Config", R"({"json":"thr\u0065e"})"); },
         "three"},
        {"non-ASCII", [](SaveAnswers& t) { t.Page("SetSaveData", "ü 😀 日本"); }, "ü 😀 日本"},
        {"a deleted save", [](SaveAnswers& t) { t.Page("DeleteSaveData", ""); }, "(null)"},
        {"a save after the deletion", [](SaveAnswers& t) { t.Page("SetSaveData", "five"); }, "five"},
        {"a save removed by another path", [](SaveAnswers&) { Engine::StoredSettings::DeleteKey("Config"); },
         "(null)"},
        {"an empty save", [](SaveAnswers& t) { t.Page("SetSaveData", ""); }, ""},
        {"a large save", [&](SaveAnswers& t) { t.Page("SetSaveData", large); }, large},
        {"the large save again", [](SaveAnswers&) {}, large},
        {"a read that failed", [](SaveAnswers& t) { t.sim->settings.FailNextRead(); }, "(null)"},
        {"the large save once the read works", [](SaveAnswers&) {}, large},
    };
    Start();
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.act(*this);
        Page("GetSaveData", "");
        // The list keeps the answers of earlier steps too, so the newest one is at the back.
        const auto answers = SentWithKey("GetSaveData");
        ASSERT_FALSE(answers.empty());
        EXPECT_EQ(answers.back().value, step.answered);
    }
}

// A change that failed part way, a flush and a change of another setting are each answered with
// what memory holds after them.
TEST_F(SaveAnswers, AnAnswerAfterAFailedOrUnrelatedChangeIsOfTheSaveInMemory) {
    struct Step {
        const char* what;
        std::function<void(SaveAnswers&)> act;
        std::string answered;
    };
    // The failure to arm is passed as a pointer to a member function of the simulated settings,
    // which lets one helper cover both a write refused outright and one that fails after memory
    // changed.
    const auto setFailing = [](SaveAnswers& t, auto arm, const std::string& text) {
        (t.sim->settings.*arm)();
        // Called directly, the settings throw to the caller, and the step must catch that for the
        // table to go on.
        EXPECT_THROW(Engine::StoredSettings::SetString("Config", Stored(text)), Platform::SettingsError);
    };
    const std::vector<Step> steps = {
        {"a first save", [](SaveAnswers& t) { t.Page("SetSaveData", "one"); }, "one"},
        {"a set that changed memory, then failed",
         [&](SaveAnswers& t) { setFailing(t, &Backends::Sim::SimSettings::FailNextWriteAfterChange, "two"); },
         "two"},
        {"a set refused",
         [&](SaveAnswers& t) { setFailing(t, &Backends::Sim::SimSettings::FailNextWrite, "three"); }, "two"},
        {"a delete that changed memory, then failed",
         [](SaveAnswers& t) {
             // Memory loses the key before the error is thrown, so the expected answer is "(null)"
             // even though the delete reported failure.
             t.sim->settings.FailNextWriteAfterChange();
             EXPECT_THROW(Engine::StoredSettings::DeleteKey("Config"), Platform::SettingsError);
         },
         "(null)"},
        {"a save whose flush failed",
         [](SaveAnswers& t) {
             // Here the value is written and only the flush fails, so "four" is answered, unlike
             // the refused write above.
             t.sim->settings.FailNextFlush();
             t.Page("SetSaveData", "four");
         },
         "four"},
        {"a flush", [](SaveAnswers&) { Engine::StoredSettings::Save(); }, "four"},
        {"another setting changed", [](SaveAnswers&) { Engine::StoredSettings::SetString("Test", "{}"); },
         "four"},
    };
    Start();
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.act(*this);
        // Asking twice checks both the first answer after the change and the repeat that may reuse
        // it.
        Page("GetSaveData", "");
        Page("GetSaveData", "");
        const auto answers = SentWithKey("GetSaveData");
        ASSERT_GE(answers.size(), 2u);
        // Two answers are added per step, so the last two entries belong to this step.
        EXPECT_EQ(answers[answers.size() - 2].value, step.answered);
        EXPECT_EQ(answers.back().value, step.answered);
    }
}

// An answer sent again is the same script, log line, bridge event and trace as the first one.
TEST_F(SaveAnswers, AnAnswerSentAgainIsTheFirstOneByteForByte) {
    Start();
    Page("SetSaveData", "kept");
    std::vector<std::pair<std::string, std::string>> sent;
    // Subscribed after the save was set, so the list records only what is sent from here on.
    client->onMessageSent.Subscribe(
        [&](const std::string& key, const std::string& value) { sent.emplace_back(key, value); });
    // Both records are emptied so that the counts below cover the two answers alone.
    sim->log.Clear();
    overlay->debugTexts.clear();
    Page("GetSaveData", "");
    Page("GetSaveData", "");
    ASSERT_EQ(View()->Scripts().size(), 2u);
    EXPECT_EQ(View()->Scripts()[0], View()->Scripts()[1]);
    // The value travels as a list of byte values, one per character here: "kept" becomes
    // 107,101,112,116.
    const std::string script =
        R"(myGameInstance.SendMessage('NativeMessageMediator', 'OnWebViewMessage', '{"key":"GetSaveData","value":[107,101,112,116]}');)";
    EXPECT_EQ(View()->Scripts()[0], script);
    EXPECT_EQ(sim->log.Count("EvaluateJS " + script), 2u);
    EXPECT_EQ(sent, (std::vector<std::pair<std::string, std::string>>(2, {"GetSaveData", "kept"})));
    EXPECT_EQ(overlay->debugTexts, std::vector<std::string>(2, "GetSaveData kept"));
}

// A web view that puts a prologue before its scripts is handed scripts that begin with it; the log
// line leaves it out, and a kept answer is not sent again under a prologue that changed since.
TEST_F(SaveAnswers, ScriptsBeginWithTheWebViewsPrologueOfTheMoment) {
    Start();
    const std::string delivery =
        R"(myGameInstance.SendMessage('NativeMessageMediator', 'OnWebViewMessage', '{"key":"GetSaveData","value":[107]}');)";
    Page("SetSaveData", "k");
    // The prologue changes between two requests while the save stays "k", so a reused answer has
    // to pick up the new prologue.
    View()->prologue = "check(1);\n";
    Page("GetSaveData", "");
    View()->prologue = "check(2);\n";
    Page("GetSaveData", "");
    EXPECT_EQ(View()->Scripts(),
              (std::vector<std::string>{"check(1);\n" + delivery, "check(2);\n" + delivery}));
    // Both scripts differ, but their log lines are equal because the prologue is left out, hence a
    // count of 2 for one text.
    EXPECT_EQ(sim->log.Count("EvaluateJS " + delivery), 2u);
}

}  // namespace
