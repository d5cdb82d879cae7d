#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TempFolder.h"
#include "backends/desktop/DesktopLog.h"

using namespace CoinShell;

namespace {

using Backends::Desktop::DesktopLog;
using Platform::LogLevel;

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Standard error, the log's other output, goes nowhere while a test writes thousands of lines.
class QuietStandardError {
public:
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;
    QuietStandardError() : saved_(::dup(STDERR_FILENO)) {
        const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        ::dup2(nowhere, STDERR_FILENO);
        ::close(nowhere);
    }
    ~QuietStandardError() {
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }

private:
    int saved_;
};

std::vector<std::string> Texts(const std::string& written) {
    std::vector<std::string> texts;
    std::istringstream lines(written);
    for (std::string line; std::getline(lines, line);) {
        const auto level = line.find(' ');
        const auto colon = line.find(": ", level);
        texts.push_back(line.substr(level + 1, 1) + "|" + line.substr(colon + 2));
    }
    return texts;
}

// A burst through a queue far smaller than the burst: callers wait for the writer instead of dropping,
// warnings in between keep their place, and what is still queued is written when the log closes.
TEST(DesktopLogQueue, ABurstOfLinesFromSeveralThreadsIsWrittenWholeAndInOrder) {
    constexpr int LINES = 100000;
    QuietStandardError quiet;
    for (const int threads : {1, 4}) {
        TempFolder folder;
        const auto file = folder.Path() / "log.txt";
        {
            DesktopLog log(file.string(), {}, 16 * 1024);
            log.SetBuffered(true);
            std::vector<std::thread> writers;
            writers.reserve(threads);
            for (int t = 0; t < threads; ++t) {
                writers.emplace_back([&log, t, threads] {
                    for (int i = t; i < LINES; i += threads) {
                        if (i % 10000 == 5000) {
                            log.Write(LogLevel::Warning, "t" + std::to_string(t) + " " + std::to_string(i));
                        } else {
                            log.Write(LogLevel::Info, "t" + std::to_string(t) + " " + std::to_string(i));
                        }
                    }
                });
            }
            for (auto& writer : writers) {
                writer.join();
            }
        }
        const auto texts = Texts(ReadFile(file));
        ASSERT_EQ(texts.size(), static_cast<std::size_t>(LINES)) << threads << " threads";
        std::vector<int> next(threads);
        for (int t = 0; t < threads; ++t) {
            next[t] = t;
        }
        for (const auto& text : texts) {
            const int t = std::stoi(text.substr(3));
            const int i = std::stoi(text.substr(text.find(' ') + 1));
            ASSERT_EQ(i, next[t]) << text;
            EXPECT_EQ(text[0], i % 10000 == 5000 ? 'w' : 'i') << text;
            next[t] += threads;
        }
    }
}

// While the writer thread may be writing earlier lines, a warning's call returns only once it and every
// line before it are in the file.
TEST(DesktopLogQueue, AWarningIsInTheFileAfterTheQueuedLinesWhenItsCallReturns) {
    TempFolder folder;
    const auto file = folder.Path() / "log.txt";
    QuietStandardError quiet;
    DesktopLog log(file.string());
    log.SetBuffered(true);
    std::string expected;
    for (int round = 0; round < 200; ++round) {
        for (int i = 0; i < 20; ++i) {
            const std::string text = std::to_string(round) + "." + std::to_string(i);
            log.Write(LogLevel::Info, text);
            expected += "i|" + text + "\n";
            if (i == 10) {
                log.FlushSoon();
            }
        }
        log.Write(LogLevel::Error, "error " + std::to_string(round));
        expected += "e|error " + std::to_string(round) + "\n";
        std::string seen;
        for (const auto& text : Texts(ReadFile(file))) {
            seen += text + "\n";
        }
        ASSERT_EQ(seen, expected) << "round " << round;
    }
}

// The shell hands lines over at the end of a frame, and runs none while nothing is due: a line that
// another thread logs then is written all the same, soon after.
TEST(DesktopLogQueue, ALineThatNoFrameHandsOverIsWrittenSoonAfter) {
    TempFolder folder;
    const auto file = folder.Path() / "log.txt";
    QuietStandardError quiet;
    DesktopLog log(file.string());
    log.SetBuffered(true);
    std::thread([&log] { log.Write(LogLevel::Info, "from a thread between frames"); }).join();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (ReadFile(file).empty() && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(Texts(ReadFile(file)), std::vector<std::string>{"i|from a thread between frames"});
}

TEST(DesktopLogQueue, ControlCharactersAreEscapedSoThatOneWriteIsOneLine) {
    struct Case {
        std::string text;
        std::string written;
    };
    const Case cases[] = {
        {"a\nb", "a\\nb"},
        {"x\r\ninfo: forged", "x\\r\\ninfo: forged"},
        {"\x1b[31mred\x1b[0m", "\\x1b[31mred\\x1b[0m"},
        {std::string("nul\0here", 8), "nul\\x00here"},
        {"tab\there\x7f\x01", "tab\\there\\x7f\\x01"},
        {"plain \\n stays, \xE6\x97\xA5\xE6\x9C\xAC too", "plain \\n stays, \xE6\x97\xA5\xE6\x9C\xAC too"},
        {std::string(43, 'a') + "\x7f\xE6\x97\xA5" + std::string(20, 'z'),
         std::string(43, 'a') + "\\x7f\xE6\x97\xA5" + std::string(20, 'z')},
        {std::string(16, 'b') + "\x1f", std::string(16, 'b') + "\\x1f"},
        {"\xC2\x80\xFF\xFE high bytes are no controls", "\xC2\x80\xFF\xFE high bytes are no controls"},
    };
    TempFolder folder;
    const auto file = folder.Path() / "log.txt";
    {
        DesktopLog log(file.string());
        for (const auto& c : cases) {
            log.Write(LogLevel::Warning, c.text);
        }
        log.SetBuffered(true);
        for (const auto& c : cases) {
            log.Write(LogLevel::Info, c.text);
        }
    }
    const auto texts = Texts(ReadFile(file));
    ASSERT_EQ(texts.size(), 2 * std::size(cases));
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const auto& c = cases[i % std::size(cases)];
        EXPECT_EQ(texts[i].substr(2), c.written) << i;
    }
}

// A line given in pieces is the line of the pieces joined, whether it is queued or written at once, and
// keeps its place among whole lines; a line larger than the queue waits for room like any other.
TEST(DesktopLogQueue, ALineInPiecesIsWrittenAsThePiecesJoined) {
    const std::string large(20000, 'v');
    const std::vector<std::vector<std::string_view>> cases = {
        {"OnWebContentMessage: ", "GetSaveData", " ", ""},
        {"CallFromJS[", "{\"key\":\"GameStatus\"}", "]"},
        {"", "a\n", "\x1b[1m", "", "b"},
        {"EvaluateJS ", large},
        {},
    };
    QuietStandardError quiet;
    TempFolder folder;
    const auto file = folder.Path() / "log.txt";
    std::vector<std::string> expected;
    {
        DesktopLog log(file.string(), {}, 16 * 1024);
        for (const bool buffered : {false, true}) {
            log.SetBuffered(buffered);
            for (const auto& pieces : cases) {
                std::string joined;
                for (const auto piece : pieces) {
                    Engine::Log::AppendEscaped(joined, piece);
                }
                const std::string whole = "whole " + std::to_string(expected.size());
                log.WriteJoined(LogLevel::Info, pieces);
                log.Write(LogLevel::Info, whole);
                log.WriteJoined(LogLevel::Warning, pieces);
                expected.insert(expected.end(), {"i|" + joined, "i|" + whole, "w|" + joined});
            }
        }
    }
    EXPECT_EQ(Texts(ReadFile(file)), expected);
}

}  // namespace
