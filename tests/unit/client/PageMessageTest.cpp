/*
 * Plays the page's side of the save data messages: it delivers envelopes to the client and
 * compares the answers, the overlay's texts, the log and what lies in storage. SetSaveData and
 * DeleteSaveData change the stored Config entry and send the page nothing, while GetSaveData
 * answers with the text, or with (null) when there is none. Checks on the disk and after Restart
 * look past the running client at what was really kept.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ClientScene.h"
#include "engine/Log.h"
#include "engine/StoredSettings.h"

using namespace CoinShell;

namespace {

using ClientTest::ClientScene;
using TestSupport::Delivery;

using PageMessages = ClientScene;

// Returns a copy, so a snapshot taken inside a callback stays as it was while the log goes on
// growing.
std::vector<std::string> LogTexts(const Backends::Sim::SimLog& log) {
    return log.Texts();
}

TEST_F(PageMessages, KeysOutsideTheTableOnlyWriteTheLogLine) {
    Start();
    // The near misses show that a key must match exactly: another letter case, a trailing space or
    // a newline is enough to miss. Keys with {0} must reach the log unchanged and not be taken for
    // format placeholders.
    const std::vector<std::pair<std::string, std::string>> messages = {
        {"NoSuchKey", "x"},
        {"getsavedata", ""},
        {"GETSAVEDATA", ""},
        {"jumpurl", "https://a.example/"},
        {"", "https://a.example/"},
        {"GetSaveData ", ""},
        {"SetSaveData\n", "t"},
        {"sorvaniconnect", "sorv://x"},
        {"{0}", "x"},
        {"a{0}b", std::string(10000, 'v')},
    };
    for (const auto& [key, value] : messages) {
        sim->log.Clear();
        const std::string envelope = Sorvani::MiniGame::Coin::EnvelopeCodec::Encode(key, value);
        View()->DeliverMessage(envelope);
        // Long lines are cut where the log cuts every line.
        EXPECT_EQ(
            LogTexts(sim->log),
            (std::vector<std::string>{Engine::Log::AsWritten("CallFromJS[" + envelope + "]"),
                                      Engine::Log::AsWritten("OnWebContentMessage: " + key + " " + value)}))
            << key;
    }
    // Gives an opening that was merely delayed, such as a store transition, time to show up before
    // the checks for nothing.
    sim->Advance(2);
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(Opened().empty());
    EXPECT_TRUE(overlay->debugTexts.empty());
    EXPECT_TRUE(sim->settings.Memory().empty());
}

TEST_F(PageMessages, GetSaveDataOnAFreshInstallationAnswersNull) {
    Start();
    Page("GetSaveData", "ignored");
    EXPECT_TRUE(sim->log.Has("OnWebContentMessage: GetSaveData ignored"));
    // The value travels as a list of numbers inside the script, whereas the overlay shows it as
    // text. The value that came with the request reaches only the log.
    const std::string script =
        R"(myGameInstance.SendMessage('NativeMessageMediator', 'OnWebViewMessage', '{"key":"GetSaveData","value":[40,110,117,108,108,41]}');)";
    EXPECT_EQ(View()->Scripts(), std::vector<std::string>{script});
    EXPECT_EQ(overlay->debugTexts, std::vector<std::string>{"GetSaveData (null)"});
}

// The answer is handed to the web view before the request's lines are written, and the lines then
// come in the order they were logged.
TEST_F(PageMessages, AnAnswerGoesOutBeforeItsRequestsLinesAreWritten) {
    Start();
    Page("SetSaveData", "kept");
    std::vector<std::string> linesWhenSent;
    client->onMessageSent.Subscribe(
        [&](const std::string&, const std::string&) { linesWhenSent = LogTexts(sim->log); });
    // The first answer is built, the second one sent again as kept.
    for (int time = 0; time < 2; ++time) {
        sim->log.Clear();
        // A marker that the callback replaces: finding the list empty afterwards proves both that
        // the answer went out and that no line had been written by then.
        linesWhenSent = {"not sent"};
        const std::string envelope = Sorvani::MiniGame::Coin::EnvelopeCodec::Encode("GetSaveData", "");
        View()->DeliverMessage(envelope);
        ASSERT_FALSE(View()->Scripts().empty());
        EXPECT_TRUE(linesWhenSent.empty()) << "answer " << time;
        EXPECT_EQ(LogTexts(sim->log), (std::vector<std::string>{"CallFromJS[" + envelope + "]",
                                                                "OnWebContentMessage: GetSaveData ",
                                                                "EvaluateJS " + View()->Scripts().back()}))
            << "answer " << time;
    }
}

TEST_F(PageMessages, SetSaveDataIsReadBackUnchangedAfterARestart) {
    const std::string text = R"({"coins":12,"name":"ü \"q\" ' \\ 😀"})";
    Start();
    Page("SetSaveData", text);
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(overlay->debugTexts, std::vector<std::string>{"SetSaveData " + text});
    // On disk the text sits inside a serialized SaveData record, not bare; the page gets the bare
    // text back.
    EXPECT_EQ(disk->values.at("Config"),
              Engine::Json::Serialize(Sorvani::MiniGame::Coin::Game::SaveData{text}));

    Restart();
    Page("GetSaveData", "");
    EXPECT_EQ(Sent(), (std::vector<Delivery>{{"GetSaveData", text}}));
    EXPECT_EQ(overlay->debugTexts, std::vector<std::string>{"GetSaveData " + text});
}

TEST_F(PageMessages, DeleteSaveDataRemovesTheTextForGood) {
    Start();
    Page("SetSaveData", "keep me");
    Page("DeleteSaveData", "v");
    EXPECT_EQ(disk->values.count("Config"), 0u);
    Page("GetSaveData", "");
    EXPECT_EQ(Sent(), (std::vector<Delivery>{{"GetSaveData", "(null)"}}));
    EXPECT_EQ(overlay->debugTexts,
              (std::vector<std::string>{"SetSaveData keep me", "DeleteSaveData v", "GetSaveData (null)"}));
}

TEST_F(PageMessages, StoredTextsThatHoldNoSaveTextAnswerNull) {
    const std::vector<std::string> stored = {R"({"json":null})", "null", "{broken", ""};
    Start();
    // All four are answered with (null), yet the failure line is counted once, so three of them
    // pass as an ordinary absence of save data and not as a failed read.
    for (const auto& text : stored) {
        Engine::StoredSettings::SetString("Config", text);
        Page("GetSaveData", "");
    }
    EXPECT_EQ(SentWithKey("GetSaveData"),
              std::vector<Delivery>(stored.size(), Delivery{"GetSaveData", "(null)"}));
    EXPECT_EQ(sim->log.Count("SaveData.Get failed. Key: Config"), 1u);
}

TEST_F(PageMessages, AnEmptySaveTextIsKeptAsEmpty) {
    Start();
    Page("SetSaveData", "");
    Page("GetSaveData", "");
    EXPECT_EQ(Sent(), (std::vector<Delivery>{{"GetSaveData", ""}}));
}

TEST_F(PageMessages, AFailedFlushOfTheSaveTextIsReportedByTheBridge) {
    Start();
    // The failed flush leaves one error on the overlay and no Config entry on disk, and the debug
    // text that follows a successful save does not appear.
    sim->settings.FailNextFlush();
    Page("SetSaveData", "lost");
    EXPECT_EQ(overlay->errors.size(), 1u);
    EXPECT_TRUE(overlay->debugTexts.empty());
    EXPECT_EQ(disk->values.count("Config"), 0u);
}

}  // namespace
