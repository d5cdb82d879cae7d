// SaveData.Get over whatever text the stored settings hold (a damaged file, an older version, a
// hand edit): it gives the stored record when the text reads as one, and otherwise the caller's
// default with the error line; it never lets a failure out.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "backends/sim/SimEngine.h"
#include "engine/Json.h"
#include "engine/StoredSettings.h"
#include "storage/Game.h"
#include "storage/SaveData.h"

using namespace CoinShell;
using Sorvani::MiniGame::Coin::SaveData;
namespace Game = Sorvani::MiniGame::Coin::Game;

namespace {

std::unique_ptr<Backends::Sim::SimEngine> sim;

template <typename T>
std::optional<T> TryRead(const std::string& text) {
    try {
        return Engine::Json::Deserialize<T>(text);
    } catch (const Engine::Json::JsonError&) {
        return std::nullopt;
    }
}

// Reads the stored text under the key as a T; Same compares two records of that type.
template <typename T, typename Same>
void Check(SaveData::Key key, const std::string& text, const T& fallback, Same same) {
    sim->log.Clear();
    Engine::StoredSettings::SetString(SaveData::KeyName(key), text);
    T got = SaveData::Get<T>(key, fallback);
    bool failed = sim->log.Has("SaveData.Get failed. Key: " + SaveData::KeyName(key));
    if (text.empty()) {
        if (!same(got, fallback) || failed) {
            std::abort();
        }
        return;
    }
    auto expected = TryRead<T>(text);
    if (expected ? (!same(got, *expected) || failed) : (!same(got, fallback) || !failed)) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    sim = std::make_unique<Backends::Sim::SimEngine>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    Check<Game::SaveData>(SaveData::Key::Config, text, Game::SaveData{std::string("fallback")},
                          [](const Game::SaveData& a, const Game::SaveData& b) { return a.json == b.json; });
    Check<Game::MargineInt>(SaveData::Key::Test, text, Game::MargineInt{1, 2, 3, 4},
                            [](const Game::MargineInt& a, const Game::MargineInt& b) {
                                return a.left == b.left && a.top == b.top && a.right == b.right &&
                                       a.bottom == b.bottom;
                            });
    return 0;
}
