/*
 * Checks the two helpers for secret data: a comparison that must agree with plain equality of
 * bytes and length, and a wipe that must overwrite a buffer. Only results are tested here, not
 * timing.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "engine/SecretBytes.h"

using namespace CoinShell;

namespace {

TEST(SecretBytesTest, EqualOnlyWhenEveryByteAndTheLengthMatch) {
    const std::string token(32, 'k');
    std::string firstDiffers = token;
    firstDiffers.front() = 'x';
    std::string lastDiffers = token;
    lastDiffers.back() = 'x';
    // A high bit alone must count as a difference too.
    std::string highBit = token;
    // Flips the top bit alone: 'k' is 0x6B and becomes 0xEB.
    highBit[7] = static_cast<char>(token[7] ^ 0x80);
    struct Case {
        const char* name;
        std::string a, b;
        bool equal;
    } cases[] = {
        {"same", token, token, true},
        {"both empty", "", "", true},
        {"first byte", firstDiffers, token, false},
        {"last byte", lastDiffers, token, false},
        {"high bit", highBit, token, false},
        {"shorter", token.substr(0, 31), token, false},
        {"longer", token + "k", token, false},
        {"empty against token", "", token, false},
        {"embedded zero", std::string("a\0b", 3), std::string("a\0c", 3), false},
    };
    // The "embedded zero" strings differ only behind their zero byte, so a comparison that stopped
    // there would call them equal.
    for (const auto& c : cases) {
        EXPECT_EQ(Engine::EqualInConstantTime(c.a, c.b), c.equal) << c.name;
    }
}

TEST(SecretBytesTest, WipeZeroesTheWholeSecretAndAcceptsNothing) {
    std::array<unsigned char, 48> key{};
    // Filled with a nonzero value so that the zeros found later can only come from the wipe.
    key.fill(0xA5);
    Engine::WipeSecret(key.data(), key.size());
    for (unsigned char b : key) {
        ASSERT_EQ(b, 0);
    }
    Engine::WipeSecret(nullptr, 0);
}

}  // namespace
