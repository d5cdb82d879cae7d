#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <utility>
#include <vector>

#include "engine/RandomSource.h"

namespace UtilTest {

// A generator that answers with scripted draws and records every request, so tests can state both
// which draws were asked for and what came of them. An unscripted draw fails the test.
class ScriptedRandom : public CoinShell::Engine::RandomSource {
public:
    struct IntCall {
        int min;
        int max;
        friend bool operator==(const IntCall&, const IntCall&) = default;
    };
    struct FloatCall {
        float min;
        float max;
    };

    std::deque<int> ints;
    std::deque<float> floats;
    std::vector<IntCall> intCalls;
    std::vector<FloatCall> floatCalls;

    int Range(int min, int max) override {
        intCalls.push_back({min, max});
        if (ints.empty()) {
            ADD_FAILURE() << "unscripted integer draw";
            return min;
        }
        int v = ints.front();
        ints.pop_front();
        return v;
    }

    float Range(float min, float max) override {
        floatCalls.push_back({min, max});
        if (floats.empty()) {
            ADD_FAILURE() << "unscripted float draw";
            return min;
        }
        float v = floats.front();
        floats.pop_front();
        return v;
    }

    size_t Calls() const { return intCalls.size() + floatCalls.size(); }
};

}  // namespace UtilTest
