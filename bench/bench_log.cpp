// What logging a large page message costs beside decoding it. The page bridge logs every inbound
// envelope ("CallFromJS[{0}]"), the dispatcher its key and value ("OnWebContentMessage: "), and the
// client every delivery script ("EvaluateJS "); at 1 MiB each line is megabytes long. The sink here
// does the work the desktop sink does for one of its outputs: it formats the line with a time stamp
// and its level and writes it to a file (rewritten in place, so the file does not grow).
// The argument is the line cap: 0 writes whole lines, 1 uses the log's default cap.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "backends/sim/SimEngine.h"
#include "engine/Format.h"
#include "engine/Log.h"
#include "webview/EnvelopeCodec.h"

using namespace CoinShell;

namespace {

using Sorvani::MiniGame::Coin::EnvelopeCodec;

constexpr size_t VALUE_BYTES = 1 << 20;

class FileSink : public Platform::LogSink {
public:
    FileSink(const FileSink&) = delete;
    FileSink& operator=(const FileSink&) = delete;
    FileSink() {
        char path[] = "/tmp/coin-bench-log-XXXXXX";
        fd_ = mkstemp(path);
        if (fd_ < 0) {
            throw std::runtime_error("cannot create a temporary log file");
        }
        unlink(path);
    }
    ~FileSink() override { close(fd_); }

    void Write(Platform::LogLevel level, std::string_view text) override {
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        std::string line = std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
        line.append(" ").append(Engine::Log::LevelName(level)).append(": ").append(text).append("\n");
        if (pwrite(fd_, line.data(), line.size(), 0) != static_cast<ssize_t>(line.size())) {
            std::abort();
        }
        written += line.size();
    }

    size_t written = 0;

private:
    int fd_ = -1;
};

class FileLogEngine : public Backends::Sim::SimEngine {
public:
    Platform::LogSink& GetLog() override { return sink; }
    FileSink sink;
};

std::string Value() {
    std::string value;
    const std::string unit = "The coin gacha page keeps its save text. ";
    while (value.size() < VALUE_BYTES) {
        value += unit;
    }
    value.resize(VALUE_BYTES);
    return value;
}

const std::string& Json() {
    static const std::string json = EnvelopeCodec::Encode("SetSaveData", Value());
    return json;
}

// Puts the cap of the benchmark's argument in place for the run and back afterwards.
class CapScope {
public:
    CapScope(const CapScope&) = delete;
    CapScope& operator=(const CapScope&) = delete;
    explicit CapScope(const benchmark::State& state) : previous_(Engine::Log::GetMaxLineBytes()) {
        if (state.range(0) == 0) {
            Engine::Log::SetMaxLineBytes(std::nullopt);
        } else {
            Engine::Log::SetMaxLineBytes(Engine::Log::DEFAULT_MAX_LINE_BYTES);
        }
    }
    ~CapScope() { Engine::Log::SetMaxLineBytes(previous_); }

private:
    std::optional<size_t> previous_;
};

void Report(benchmark::State& state, const FileLogEngine& engine) {
    state.counters["written_bytes_per_line"] =
        static_cast<double>(engine.sink.written) / static_cast<double>(state.iterations());
    state.SetLabel(state.range(0) == 0 ? "whole lines" : "default cap");
}

void BM_DecodeEnvelope(benchmark::State& state) {
    const std::string& json = Json();
    for (auto _ : state) {
        auto envelope = EnvelopeCodec::Decode(json);
        benchmark::DoNotOptimize(envelope.value.data());
    }
}

void BM_LogCallFromJs(benchmark::State& state) {
    FileLogEngine engine;
    CapScope cap(state);
    const std::string& json = Json();
    for (auto _ : state) {
        Engine::Log::Info(Engine::Format("CallFromJS[{0}]", json));
    }
    Report(state, engine);
}

void BM_LogOnWebContentMessage(benchmark::State& state) {
    FileLogEngine engine;
    CapScope cap(state);
    const std::string key = "SetSaveData";
    const std::string value = Value();
    for (auto _ : state) {
        Engine::Log::Info("OnWebContentMessage: " + key + " " + value);
    }
    Report(state, engine);
}

void BM_LogEvaluateJs(benchmark::State& state) {
    FileLogEngine engine;
    CapScope cap(state);
    const std::string script = "myGameInstance.SendMessage('NativeMessageMediator', 'OnWebViewMessage', '" +
                               EnvelopeCodec::Encode("GetSaveData", Value()) + "');";
    for (auto _ : state) {
        Engine::Log::Info("EvaluateJS " + script);
    }
    Report(state, engine);
}

}  // namespace

BENCHMARK(BM_DecodeEnvelope)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LogCallFromJs)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LogOnWebContentMessage)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LogEvaluateJs)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
