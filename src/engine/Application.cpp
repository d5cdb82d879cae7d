/*
 * Forwards static calls to the running engine: device values and settings go through device(),
 * while the deep-link event comes from the Runtime itself. Nothing is cached here, so each read
 * asks the device again.
 */
#include "engine/Application.h"

#include "engine/Runtime.h"

namespace CoinShell::Engine {

namespace {
Platform::Device& device() {
    return Runtime::Require().GetPlatform().GetDevice();
}
}  // namespace

Platform::NetworkReachability Application::internetReachability() {
    return device().Reachability();
}
std::string Application::absoluteURL() {
    return device().LaunchURL();
}
void Application::OpenURL(const std::string& url) {
    device().OpenURL(url);
}
std::string Application::streamingAssetsPath() {
    return device().AssetFolder();
}
std::string Application::temporaryCachePath() {
    return device().CacheFolder();
}
// A reference to the event itself, so a token from Subscribe is valid only for Unsubscribe on this
// same Runtime's event.
Event<const std::string&>& Application::deepLinkActivated() {
    return Runtime::Require().DeepLinkActivated();
}

int Screen::width() {
    return device().ScreenWidth();
}
int Screen::height() {
    return device().ScreenHeight();
}
Platform::Rect Screen::safeArea() {
    return device().SafeArea();
}
int Screen::sleepTimeout() {
    return device().SleepTimeout();
}
void Screen::setSleepTimeout(int value) {
    device().SetSleepTimeout(value);
}

}  // namespace CoinShell::Engine
