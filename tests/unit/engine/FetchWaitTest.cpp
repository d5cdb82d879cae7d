/*
 * Runs coroutines that wait for HTTP requests on a simulated engine and checks on which frame they
 * resume and what the request then holds. A test scripts a response, starts a routine on a host
 * component, and steps the engine until the routine has filled in a Seen record. Starting a
 * routine runs it up to its first wait at once; resuming takes a later step. Other tests cover
 * stopped routines, requests already done before the wait, and an engine destroyed first.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "backends/sim/SimEngine.h"
#include "engine/Http.h"
#include "engine/SceneObject.h"

using namespace CoinShell;

namespace {

using Backends::Sim::SimEngine;
using Backends::Sim::SimHttp;
using Engine::Routine;

// Needs no behaviour of its own; it exists because routines are started on a component.
class Host : public Engine::Component {};

std::vector<std::uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

// What a routine saw when its fetch finished, and on which frame.
struct Seen {
    // Minus one means the routine has not resumed, and an empty request says the same, which the
    // loops use as their end condition.
    std::int64_t frame = -1;
    std::shared_ptr<Platform::HttpRequest> request;
};

// The address is taken by value so that the suspended routine owns it. The record is a reference
// and must outlive the routine.
Routine Fetch(std::string url, Seen& seen) {
    auto request = Engine::Http::Get(url);
    co_await request;
    seen.frame = Engine::Runtime::Require().FrameCount();
    seen.request = request;
}

struct FetchWait : ::testing::Test {
    SimEngine sim;
    // Initialised from sim, so it has to be declared after it.
    Host& host = sim.runtime().CreateObject("host").AddComponent<Host>();
    Seen seen;

    // The frame limit turns a fetch that never finishes into a test failure instead of an endless
    // loop.
    void RunUntilDone(int maxFrames = 20) {
        for (int i = 0; i < maxFrames && !seen.request; ++i) {
            sim.Step();
        }
        ASSERT_TRUE(seen.request) << "the fetch did not finish";
    }
};

TEST_F(FetchWait, SuccessResumesNextFrameWithTheBody) {
    sim.http.Script("https://example.test/a.json", "{\"ok\":1}");
    host.StartCoroutine(Fetch("https://example.test/a.json", seen));
    // Checked before any step, which shows that the request goes out as soon as the routine
    // starts.
    EXPECT_EQ(sim.http.Requested(), (std::vector<std::string>{"https://example.test/a.json"}));
    RunUntilDone();
    EXPECT_EQ(seen.frame, 1);
    EXPECT_TRUE(seen.request->IsDone());
    EXPECT_TRUE(seen.request->Succeeded());
    EXPECT_EQ(seen.request->ResponseCode(), 200);
    EXPECT_EQ(seen.request->Data(), Bytes("{\"ok\":1}"));
    EXPECT_TRUE(seen.request->Transfer().Ok());
}

struct FailureCase {
    const char* name;
    SimHttp::Response response;
    long code;
    const char* error;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class FetchFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(FetchFailure, FailedFetchStillResumesAndKeepsItsBytes) {
    const auto& c = GetParam();
    SimEngine sim;
    auto& host = sim.runtime().CreateObject("host").AddComponent<Host>();
    sim.http.Script("https://example.test/x", c.response);
    Seen seen;
    host.StartCoroutine(Fetch("https://example.test/x", seen));
    sim.Step();
    ASSERT_TRUE(seen.request);
    EXPECT_FALSE(seen.request->Succeeded());
    EXPECT_EQ(seen.request->ResponseCode(), c.code);
    EXPECT_EQ(seen.request->Data(), c.response.data);
    // A 404 or 500 is a completed transfer with a bad status, so it has no transfer error. The
    // cut-short case is the reverse: status 200 and the bytes "par" are kept, but the error makes
    // the fetch fail.
    if (*c.error == '\0') {
        EXPECT_TRUE(seen.request->Transfer().Ok()) << "the transfer worked; the status failed";
    } else {
        EXPECT_EQ(seen.request->Transfer().GetError().text, c.error);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Failures, FetchFailure,
    ::testing::Values(FailureCase{"NotFoundWithBody", {404, Bytes("missing"), "", 0}, 404, ""},
                      FailureCase{"ServerErrorEmpty", {500, {}, "", 0}, 500, ""},
                      FailureCase{"TransferCutShort",
                                  {200, Bytes("par"), "Transferred a partial file", 0},
                                  200,
                                  "Transferred a partial file"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(FetchWait, UnscriptedAddressFailsAsAnUnknownHost) {
    host.StartCoroutine(Fetch("https://nowhere.test/", seen));
    RunUntilDone();
    EXPECT_EQ(seen.frame, 1);
    EXPECT_EQ(seen.request->ResponseCode(), 0);
    EXPECT_EQ(seen.request->Transfer().GetError().text, "Couldn't resolve host name");
    EXPECT_TRUE(seen.request->Data().empty());
}

TEST(FetchDelay, DelayInFramesHoldsTheRoutineBack) {
    // A new engine per delay restarts the frame count, so delays 0, 1 and 3 resume on frames 1, 2
    // and 4.
    for (int delay : {0, 1, 3}) {
        SimEngine local;
        auto& h = local.runtime().CreateObject("host").AddComponent<Host>();
        local.http.Script("https://example.test/slow", "body", 200, delay);
        Seen s;
        h.StartCoroutine(Fetch("https://example.test/slow", s));
        for (int i = 0; i < 10 && !s.request; ++i) {
            local.Step();
        }
        ASSERT_TRUE(s.request) << "delay " << delay;
        EXPECT_EQ(s.frame, 1 + delay) << "delay " << delay;
    }
}

TEST_F(FetchWait, StoppedRoutineIsNotResumedByItsFetch) {
    // With a delay of 2 the routine would resume on frame 3. It is stopped after frame 1, and the
    // five further steps run well past that point.
    sim.http.Script("https://example.test/a", "body", 200, 2);
    auto handle = host.StartCoroutine(Fetch("https://example.test/a", seen));
    sim.Step();
    host.StopCoroutine(handle);
    sim.StepFrames(5);
    EXPECT_FALSE(seen.request);
}

TEST_F(FetchWait, FetchFinishedBeforeTheWaitResumesNextFrame) {
    sim.http.Script("https://example.test/a", "body");
    auto request = Engine::Http::Get("https://example.test/a");
    // Frame 1 completes the request while nobody waits for it.
    sim.Step();
    ASSERT_TRUE(request->IsDone());
    // The request and record are parameters, not captures, because parameters are kept in the
    // coroutine's own frame while captures stay in the lambda object.
    auto late = [](std::shared_ptr<Platform::HttpRequest> r, Seen& s) -> Routine {
        co_await r;
        s.frame = Engine::Runtime::Require().FrameCount();
        s.request = r;
    };
    host.StartCoroutine(late(request, seen));
    // Waiting on a finished request still suspends, so the routine resumes in the next step, on
    // frame 2.
    EXPECT_FALSE(seen.request);
    sim.Step();
    EXPECT_EQ(seen.frame, 2);
}

}  // namespace

// A fetch may finish after the engine that waits for it is gone: its completion finds no scheduler.
TEST(FetchAfterTheEngine, AFetchFinishedAfterTheEngineIsGoneResumesNothing) {
    // Held by pointer so that the engine can be destroyed in the middle of the test.
    auto sim = std::make_unique<SimEngine>();
    auto& host = sim->runtime().CreateObject("host").AddComponent<Host>();
    // The long delay keeps the request unfinished through the single step below.
    sim->http.Script("https://example.test/slow", "body", 200, 1000);
    auto request = Engine::Http::Get("https://example.test/slow");
    Seen seen;
    auto wait = [](std::shared_ptr<Platform::HttpRequest> r, Seen& s) -> Routine {
        co_await r;
        s.request = r;
    };
    host.StartCoroutine(wait(request, seen));
    sim->Step();
    ASSERT_FALSE(request->IsDone());
    sim.reset();
    // The test's own shared pointer keeps the request alive past the engine, so it can be
    // completed by hand here.
    request->Complete(200, Bytes("late"), {});
    EXPECT_FALSE(seen.request);
}
