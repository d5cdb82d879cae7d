/*
 * Tests the log's level filter, its cap on line length and the holding back of lines, by reading
 * the entries that the simulated engine recorded. A line below the level is dropped; one longer
 * than the cap is cut on a character boundary and ends with the number of bytes left out. While a
 * Hold is alive, info lines wait and are written in order later. The forms that take a format or
 * pieces are compared with a line composed beforehand, which is entry 0, with the form under test
 * as entry 1.
 */
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "backends/sim/SimEngine.h"
#include "engine/Format.h"
#include "engine/Log.h"

using namespace CoinShell;

namespace {

using Backends::Sim::SimEngine;
using Engine::Log;
using Platform::LogLevel;

// The log's filter and cap are process-wide; each test starts from the defaults and leaves them.
class LogSettings : public ::testing::Test {
protected:
    // Resetting here and not at the end of each test also covers a test that a failed ASSERT
    // leaves early, which would otherwise pass its cap or level on to the next one.
    void TearDown() override {
        Log::SetLevel(LogLevel::Info);
        Log::SetMaxLineBytes(Log::DEFAULT_MAX_LINE_BYTES);
    }
    SimEngine sim;
};

TEST_F(LogSettings, ShortLinesAreWrittenWholeAndLongOnesSayWhatWasLeftOut) {
    const std::string shortLine = "CallFromJS[{\"key\":\"GameStatus\",\"value\":[65]}]";
    const std::string longLine = "CallFromJS[" + std::string(1 << 20, '1') + "]";
    Log::Info(shortLine);
    Log::Info(longLine);
    ASSERT_EQ(sim.log.Entries().size(), 2u);
    EXPECT_EQ(sim.log.Entries()[0].text, shortLine);
    // The cap counts bytes of the original line. The note is added on top, so a cut line as
    // written is longer than the cap.
    const std::size_t omitted = longLine.size() - Log::DEFAULT_MAX_LINE_BYTES;
    EXPECT_EQ(sim.log.Entries()[1].text, longLine.substr(0, Log::DEFAULT_MAX_LINE_BYTES) + "\xE2\x80\xA6 (" +
                                             std::to_string(omitted) + " more bytes)");
}

TEST(LogShorten, CutsOnCharacterBoundariesOnly) {
    struct Case {
        std::string text;
        std::size_t cap;
        std::string written;
    };
    const std::string kana = "\xE3\x81\x82";  // one character, three bytes
    // The mixed text has 7 bytes, with the kana in bytes 3 to 5. Caps 3 and 4 fall inside it, so
    // the cut moves back to 2 and leaves out 5; cap 5 ends right after it and leaves out 2. A text
    // exactly as long as its cap is written whole, without a note.
    const Case cases[] = {
        {"abcdef", 6, "abcdef"},
        {"abcdef", 4, "abcd\xE2\x80\xA6 (2 more bytes)"},
        {"ab" + kana + "cd", 3, "ab\xE2\x80\xA6 (5 more bytes)"},
        {"ab" + kana + "cd", 4, "ab\xE2\x80\xA6 (5 more bytes)"},
        {"ab" + kana + "cd", 5, "ab" + kana + "\xE2\x80\xA6 (2 more bytes)"},
        {"abc", 0, "\xE2\x80\xA6 (3 more bytes)"},
    };
    for (const auto& c : cases) {
        std::string storage;
        EXPECT_EQ(Log::Shorten(c.text, c.cap, storage), c.written) << c.text << " cap " << c.cap;
    }
}

TEST_F(LogSettings, TheCapCanBeChangedOrLifted) {
    const std::string line = "EvaluateJS " + std::string(100000, 'x');
    // "EvaluateJS " is 11 bytes long, so the cut comes right before the first x and the note
    // counts all 100000 of them.
    Log::SetMaxLineBytes(11);
    Log::Info(line);
    Log::SetMaxLineBytes(std::nullopt);
    EXPECT_EQ(Log::GetMaxLineBytes(), std::nullopt);
    Log::Info(line);
    ASSERT_EQ(sim.log.Entries().size(), 2u);
    EXPECT_EQ(sim.log.Entries()[0].text, "EvaluateJS \xE2\x80\xA6 (100000 more bytes)");
    EXPECT_EQ(sim.log.Entries()[1].text, line);
}

TEST_F(LogSettings, LinesBelowTheLevelAreDropped) {
    Log::SetLevel(LogLevel::Error);
    EXPECT_FALSE(Log::IsEnabled(LogLevel::Warning));
    Log::Info("info");
    Log::Warning("warning");
    Log::Error("error");
    // Exception lines pass a filter set to Error, and the text written is the exception's what().
    Log::Exception(std::runtime_error("failure"));
    ASSERT_EQ(sim.log.Entries().size(), 2u);
    EXPECT_EQ(sim.log.Entries()[0].text, "error");
    EXPECT_EQ(sim.log.Entries()[1].text, "failure");
    EXPECT_EQ(sim.log.Entries()[1].level, LogLevel::Exception);
}

// The format-and-value form writes what formatting first would, for short, long and cut-in-a-character lines.
TEST_F(LogSettings, AFormattedLineIsWrittenAsTheComposedLineWouldBe) {
    const std::string japanese = "\xE6\x97\xA5\xE6\x9C\xAC";  // two 3-byte characters
    struct Case {
        std::string format;
        std::string value;
        std::optional<std::size_t> cap;
    };
    // The cuts fall in different parts of the line. With "x" before the two characters, caps 2 and
    // 3 both land inside the first one and leave just "x". The repeated placeholder gives "abcdef
    // and abcdef", where cap 9 ends in the format's own text, at "abcdef an". A format without a
    // placeholder ignores the value.
    const Case cases[] = {
        {"CallFromJS[{0}]", "short", Log::DEFAULT_MAX_LINE_BYTES},
        {"CallFromJS[{0}]", std::string(20000, 'a'), Log::DEFAULT_MAX_LINE_BYTES},
        {"EvaluateJS {0}", std::string(30000, 'b'), std::nullopt},
        {"x{0}", japanese, 2},
        {"x{0}", japanese, 3},
        {"{0} and {0}", "abcdef", 9},
        {"no placeholder", "ignored", 4},
    };
    for (const auto& c : cases) {
        Log::SetMaxLineBytes(c.cap);
        sim.log.Clear();
        Log::Info(Engine::Format(c.format, c.value));
        Log::Info(c.format, c.value);
        ASSERT_EQ(sim.log.Entries().size(), 2u);
        EXPECT_EQ(sim.log.Entries()[1].text, sim.log.Entries()[0].text)
            << c.format << " cap " << c.cap.value_or(0);
    }
    Log::SetLevel(LogLevel::Warning);
    sim.log.Clear();
    Log::Info("CallFromJS[{0}]", "dropped");
    EXPECT_TRUE(sim.log.Entries().empty());
}

// A line in pieces, and a format with more placeholders than the log describes on its stack, are
// written as the joined line would be, whole or cut, and not at all below the level.
TEST_F(LogSettings, ALineInPiecesIsWrittenAsTheJoinedLineWouldBe) {
    const std::string japanese = "\xE6\x97\xA5\xE6\x9C\xAC";
    struct Case {
        std::string_view a, b, c, d;
        std::optional<std::size_t> cap;
    };
    // The cases hold string views, so this text needs a name and must outlive them; a temporary
    // would leave the views dangling.
    const std::string large(10000, 'v');
    // Joined, the four two-letter pieces are 8 bytes: cap 3 cuts inside the second piece and
    // leaves out 5, cap 4 cuts between two pieces. "Key{0}" looks like a placeholder but is plain
    // text in a piece. Four empty pieces with cap 0 have nothing to leave out.
    const Case cases[] = {
        {"OnWebContentMessage: ", "GetSaveData", " ", "", Log::DEFAULT_MAX_LINE_BYTES},
        {"OnWebContentMessage: ", "SetSaveData", " ", large, Log::DEFAULT_MAX_LINE_BYTES},
        {"OnWebContentMessage: ", "Key{0}", " ", large, std::nullopt},
        {"ab", "cd", "ef", "gh", 3},
        {"ab", "cd", "ef", "gh", 4},
        {"x", japanese, "", "", 2},
        {"", "", "", "", 0},
    };
    for (const auto& c : cases) {
        Log::SetMaxLineBytes(c.cap);
        sim.log.Clear();
        Log::Info(std::string(c.a) + std::string(c.b) + std::string(c.c) + std::string(c.d));
        Log::InfoJoined({c.a, c.b, c.c, c.d});
        ASSERT_EQ(sim.log.Entries().size(), 2u);
        EXPECT_EQ(sim.log.Entries()[1].text, sim.log.Entries()[0].text)
            << c.b << " cap " << c.cap.value_or(0);
    }
    for (const std::optional<std::size_t> cap :
         {std::optional<std::size_t>(), std::optional<std::size_t>(30)}) {
        Log::SetMaxLineBytes(cap);
        sim.log.Clear();
        // Filled in, this line has 40 bytes. A cap of 30 takes seven times "val|", 28 bytes, and
        // then ends inside the eighth value.
        const std::string format = "{0}|{0}|{0}|{0}|{0}|{0}|{0}|{0}|{0}|{0}.";
        Log::Info(Engine::Format(format, "val"));
        Log::Info(format, "val");
        ASSERT_EQ(sim.log.Entries().size(), 2u);
        EXPECT_EQ(sim.log.Entries()[1].text, sim.log.Entries()[0].text);
    }
    Log::SetLevel(LogLevel::Warning);
    sim.log.Clear();
    Log::InfoJoined({"OnWebContentMessage: ", "GameStatus"});
    EXPECT_TRUE(sim.log.Entries().empty());
}

// Held lines keep their place: a warning writes the ones before it first, a nested hold ends with
// its outer one, lines are cut as unheld ones are, and an exception that leaves the hold still
// finds its lines written before its own.
TEST_F(LogSettings, HeldLinesAreWrittenInTheirOrderWhenTheHoldEnds) {
    // With 8 bytes allowed, "0123456789" loses 2 and "joined-and-cut!" loses 7. The expected texts
    // come from AsWritten and so have to be built while this cap is still set.
    Log::SetMaxLineBytes(8);
    {
        Log::Hold hold;
        Log::Info("a");
        Log::InfoJoined({"b", "c"});
        Log::Info("0123456789");
        Log::Info("{0}!", "joined-and-cut");
        EXPECT_TRUE(sim.log.Entries().empty());
        Log::Warning("w");
        EXPECT_EQ(sim.log.Texts(), (std::vector<std::string>{"a", "bc", Log::AsWritten("0123456789"),
                                                             Log::AsWritten("joined-and-cut!"), "w"}));
        sim.log.Clear();
        // The warning wrote out the held lines but did not end the hold, so this line waits again.
        Log::Info("d");
        {
            Log::Hold inner;
            Log::Info("e");
        }
        EXPECT_TRUE(sim.log.Entries().empty());
        // The level is applied when a line is logged, not when the hold ends: "dropped" stays out
        // although the level is back at Info by then.
        Log::SetLevel(LogLevel::Warning);
        Log::Info("dropped");
        Log::SetLevel(LogLevel::Info);
    }
    EXPECT_EQ(sim.log.Texts(), (std::vector<std::string>{"d", "e"}));
    sim.log.Clear();
    try {
        // The hold is inside the try block, so unwinding destroys it, and writes its line, before
        // the handler logs the exception.
        Log::Hold hold;
        Log::Info("before");
        throw std::runtime_error("failure");
    } catch (const std::exception& error) {
        Log::Exception(error);
    }
    EXPECT_EQ(sim.log.Texts(), (std::vector<std::string>{"before", "failure"}));
    sim.log.Clear();
    Log::Info("unheld");
    EXPECT_EQ(sim.log.Texts(), std::vector<std::string>{"unheld"});
    // A hold that would grow past its bound writes what it holds, in order, before it ends.
    sim.log.Clear();
    Log::SetMaxLineBytes(Log::DEFAULT_MAX_LINE_BYTES);
    {
        Log::Hold hold;
        const std::string line(1000, 'x');
        for (int i = 0; i < 1000; ++i) {
            Log::Info(std::to_string(i) + line);
        }
        // The lines add up to about a million bytes. Some have been written early by now while the
        // last ones are still held, so the count lies between the two limits.
        EXPECT_GT(sim.log.Entries().size(), 200u);
        EXPECT_LT(sim.log.Entries().size(), 1000u);
    }
    // The end of the hold adds the rest, and exactly 1000 entries means that none was lost or
    // written twice.
    ASSERT_EQ(sim.log.Entries().size(), 1000u);
    for (int i = 0; i < 1000; ++i) {
        EXPECT_TRUE(sim.log.Entries()[i].text.starts_with(std::to_string(i) + "x")) << i;
    }
}

}  // namespace
