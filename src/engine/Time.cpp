/*
 * Reads and sets the clock of whichever engine is running; each call looks it up anew and throws
 * std::logic_error when there is none.
 */
#include "engine/Time.h"

#include "engine/Runtime.h"

namespace CoinShell::Engine {

std::int64_t Time::frameCount() {
    return Runtime::Require().FrameCount();
}
double Time::time() {
    return Runtime::Require().Time();
}
double Time::deltaTime() {
    return Runtime::Require().DeltaTime();
}
double Time::realtimeSinceStartup() {
    return Runtime::Require().RealTime();
}
float Time::timeScale() {
    return Runtime::Require().TimeScale();
}
void Time::setTimeScale(float scale) {
    Runtime::Require().SetTimeScale(scale);
}

}  // namespace CoinShell::Engine
