// A few turns of a coin game on the kit: a single-instance bank, a login bonus paid by a deferred
// call, a gacha pull from a weighted table, a save text sealed with the light cipher and checked with
// the keyed hash, and a player's name and coins written for the screen.
#include <cstdint>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "backends/sim/SimEngine.h"
#include "numeric/IntExtensions.h"
#include "storage/ByteExtension.h"
#include "storage/Light.h"
#include "storage/StringExtension.h"
#include "util/ComponentExtensions.h"
#include "util/ListExtensions.h"
#include "util/Singleton.h"

using namespace CoinShell;
using namespace Sorvani::MiniGame::Coin;

namespace Example {

// The scene's one bank, reached through Bank::I().
class Bank : public Singleton<Bank> {
public:
    int coins = 0;
};

// A secret made on this machine: a key written in the code is no secret.
std::string MadeSecret(std::size_t size) {
    std::random_device entropy;
    std::string made;
    while (made.size() < size) {
        made.push_back(static_cast<char>(0x21 + entropy() % (0x7f - 0x21)));
    }
    return made;
}

}  // namespace Example

int main() {
    // The deterministic backend: frames and time move only when stepped.
    Backends::Sim::SimEngine engine;
    Engine::Runtime& runtime = engine.runtime();

    auto& bank = runtime.CreateObject("Bank").AddComponent<Example::Bank>();
    runtime.CreateObject("Second bank").AddComponent<Example::Bank>();  // refused and destroyed
    engine.Step();
    std::cout << std::boolalpha << "bank kept: " << (Example::Bank::I() == &bank) << ", "
              << engine.log.Texts().back() << '\n';

    // The login bonus comes after 30 seconds of game time, which stands still while the game is paused.
    ComponentExtensions::DelayCall(bank, 30.0f, [] { Example::Bank::I()->coins += 100; });
    engine.SetTimeScale(0);
    engine.Advance(60.0);
    std::cout << "coins after a paused minute: " << bank.coins << '\n';
    engine.SetTimeScale(1);
    engine.Advance(31.0);
    std::cout << "coins after the bonus: " << bank.coins << '\n';

    // Ten pulls; the engine's generator is seeded, so every run pulls the same.
    const std::vector<std::string> prizes = {"common", "rare", "super rare"};
    const std::vector<int> weights = {80, 17, 3};
    std::cout << "pulls:";
    for (int pull = 0; pull < 10; ++pull) {
        std::cout << ' ' << ListExtensions::GetRandomItemByWeightTable(prizes, weights);
    }
    std::cout << '\n';

    // The save is enciphered and carries a keyed hash of its text, so that a changed save is refused.
    Game::Crypto::Light::SetCryptoPasswordExtension(Example::MadeSecret(16));
    const auto hashKey = StringExtension::ToBytesFromString(Example::MadeSecret(32));
    const auto password = StringExtension::ToBytesFromString("player-42");
    const std::string save = R"({"coins":100,"stage":3})";
    auto sealed = ByteExtension::EncryptLight(StringExtension::ToBytesFromString(save), password, 7);
    const auto hash = StringExtension::ToHash(save, hashKey);
    for (bool tampered : {false, true}) {
        if (tampered) {
            sealed[0] ^= 1;
        }
        std::string opened =
            StringExtension::ToStringFromBytes(ByteExtension::DecryptLight(sealed, password, 7));
        opened.erase(opened.find_last_not_of('\0') + 1);  // the cipher's zero padding
        const bool intact = StringExtension::ToHash(opened, hashKey) == hash;
        std::cout << (tampered ? "changed save: " : "save: ") << sealed.size() << " bytes, "
                  << (intact ? "intact: " + opened : std::string("refused")) << '\n';
    }

    // The screen's font has no emoji; coins are written with the Japanese units.
    std::cout << StringExtension::TrimSurrogate("Mika\U0001F3AE") << " has "
              << IntExtensions::ToJapaneseNumbersString(bank.coins * 1234567) << " coins\n";
    return 0;
}
