#pragma once

#include <cstdint>

namespace CoinShell::Engine {

// Facade over the running engine's clock.
class Time {
public:
    static std::int64_t frameCount();
    // Scaled game time since start, in seconds.
    static double time();
    static double deltaTime();
    // Real time since start, in seconds, whatever the time scale.
    static double realtimeSinceStartup();
    static float timeScale();
    static void setTimeScale(float scale);
};

}  // namespace CoinShell::Engine
