// Page envelope encode and decode, in bytes of JSON per second, beside memcpy of a buffer the size of
// the JSON and the generic record serializer on the same envelope, all in one run.

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/Json.h"
#include "storage/Game.h"
#include "webview/EnvelopeCodec.h"

using namespace CoinShell;

namespace {

using Sorvani::MiniGame::Coin::EnvelopeCodec;
using Sorvani::MiniGame::Coin::Game::BytesKeyValuePair;

// Unscoped with a plain int beneath, so that the values pass as benchmark arguments and compare
// directly with state.range(1).
enum Text : int { ASCII = 0, JAPANESE = 1 };

// A text value of exactly the given size in bytes: whole characters, padded with spaces.
std::string Value(int text, size_t size) {
    const std::string unit = text == ASCII ? "The coin gacha page sends {\"productId\":\"coin_100\"}. "
                                           : "コインガチャのページが購入を送ります。日本語テキスト";
    std::string value;
    // Only whole units are added, so a multi-byte character is never cut. For 100 bytes the
    // 52-byte ASCII unit fits once and 48 spaces follow; the 78-byte Japanese unit fits once and
    // 22 spaces follow.
    while (value.size() + unit.size() <= size) {
        value += unit;
    }
    value.resize(size, ' ');
    return value;
}

const char* ReaderName(EnvelopeCodec::Reader reader) {
    switch (reader) {
        case EnvelopeCodec::Reader::Avx512:
            return "avx512";
        case EnvelopeCodec::Reader::Avx2:
            return "avx2";
        case EnvelopeCodec::Reader::Sse2:
            return "sse2";
        case EnvelopeCodec::Reader::Exact:
            return "exact";
    }
    return "";
}

// Reads the value's size from the first argument and the kind of text from the second, so each
// benchmark that calls it must be registered with its arguments in that order.
BytesKeyValuePair Envelope(const benchmark::State& state) {
    std::string value = Value(static_cast<int>(state.range(1)), static_cast<size_t>(state.range(0)));
    return {"IapDepositItem", std::vector<std::uint8_t>(value.begin(), value.end())};
}

// The rate is in bytes of JSON, not of the value, which makes encoding, decoding and memcpy
// comparable.
void Label(benchmark::State& state, size_t jsonBytes) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * jsonBytes));
    state.SetLabel(state.range(1) == ASCII ? "ascii" : "japanese");
    state.counters["json_bytes"] = static_cast<double>(jsonBytes);
}

void BM_EncodeCodec(benchmark::State& state) {
    BytesKeyValuePair envelope = Envelope(state);
    // One encoding outside the loop gives the size for the rate without being timed.
    size_t size = EnvelopeCodec::Encode(envelope).size();
    for (auto _ : state) {
        std::string json = EnvelopeCodec::Encode(envelope);
        benchmark::DoNotOptimize(json.data());
    }
    Label(state, size);
}

void BM_EncodeBoostJson(benchmark::State& state) {
    BytesKeyValuePair envelope = Envelope(state);
    // Measured on this serializer's own output, so the rate holds even if its text differs in
    // length from the codec's.
    size_t size = Engine::Json::Serialize(envelope).size();
    for (auto _ : state) {
        std::string json = Engine::Json::Serialize(envelope);
        benchmark::DoNotOptimize(json.data());
    }
    Label(state, size);
}

void BM_DecodeCodec(benchmark::State& state) {
    std::string json = EnvelopeCodec::Encode(Envelope(state));
    for (auto _ : state) {
        BytesKeyValuePair envelope = EnvelopeCodec::Decode(json);
        benchmark::DoNotOptimize(envelope.value.data());
    }
    Label(state, json.size());
}

// Each reader of the compact form at 1 MiB, for the figures of machines that lack the fastest.
void BM_DecodeReader(benchmark::State& state) {
    const auto reader = static_cast<EnvelopeCodec::Reader>(state.range(2));
    // Checked before any decoding, so that DecodeWith is not called with a reader the machine
    // cannot run; the run is reported as skipped with this message.
    if (!EnvelopeCodec::Runs(reader)) {
        state.SkipWithError("this machine does not run the reader");
        return;
    }
    std::string json = EnvelopeCodec::Encode(Envelope(state));
    for (auto _ : state) {
        BytesKeyValuePair envelope = EnvelopeCodec::DecodeWith(json, reader);
        benchmark::DoNotOptimize(envelope.value.data());
    }
    Label(state, json.size());
    // Replaces the label that Label has just set, adding the reader's name, so it has to come
    // after that call.
    state.SetLabel(std::string(state.range(1) == ASCII ? "ascii" : "japanese") + " " + ReaderName(reader));
}

void BM_DecodeBoostJson(benchmark::State& state) {
    // The JSON comes from the codec here as well, so both decoders parse the same text.
    std::string json = EnvelopeCodec::Encode(Envelope(state));
    for (auto _ : state) {
        auto envelope = Engine::Json::Deserialize<BytesKeyValuePair>(json);
        benchmark::DoNotOptimize(envelope.value.data());
    }
    Label(state, json.size());
}

void BM_MemcpyOfJsonSize(benchmark::State& state) {
    std::string json = EnvelopeCodec::Encode(Envelope(state));
    std::vector<char> destination(json.size());
    for (auto _ : state) {
        std::memcpy(destination.data(), json.data(), json.size());
        benchmark::DoNotOptimize(destination.data());
        // Makes the compiler treat the copied bytes as read, so that it cannot drop the memcpy as
        // a store nobody uses.
        benchmark::ClobberMemory();
    }
    Label(state, json.size());
}

// Registers six runs for a benchmark, three sizes for each of the two texts.
void Sizes(benchmark::internal::Benchmark* b) {
    for (int text : {ASCII, JAPANESE}) {
        for (int64_t size : {100, 10 * 1024, 1024 * 1024}) {
            b->Args({size, text});
        }
    }
}

BENCHMARK(BM_MemcpyOfJsonSize)->Apply(Sizes);
BENCHMARK(BM_EncodeCodec)->Apply(Sizes);
BENCHMARK(BM_EncodeBoostJson)->Apply(Sizes);
BENCHMARK(BM_DecodeCodec)->Apply(Sizes);
BENCHMARK(BM_DecodeBoostJson)->Apply(Sizes);
BENCHMARK(BM_DecodeReader)->Apply([](benchmark::internal::Benchmark* b) {
    for (int text : {ASCII, JAPANESE}) {
        for (auto reader : {EnvelopeCodec::Reader::Avx512, EnvelopeCodec::Reader::Avx2,
                            EnvelopeCodec::Reader::Sse2, EnvelopeCodec::Reader::Exact}) {
            // The third argument carries the reader as an integer, which BM_DecodeReader casts
            // back; two texts and four readers make eight runs, all at 1 MiB.
            b->Args({1024 * 1024, text, static_cast<int64_t>(reader)});
        }
    }
});

}  // namespace

BENCHMARK_MAIN();
