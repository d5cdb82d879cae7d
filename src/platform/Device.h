#pragma once

#include <optional>
#include <string>

#include "platform/Types.h"

namespace Engine {

// The three answers of the reachability test.
enum class NetworkReachability {
    NotReachable = 0,
    ReachableViaCarrierDataNetwork = 1,
    ReachableViaLocalAreaNetwork = 2
};

// The value of the sleep timeout that keeps the screen on.
inline constexpr int SLEEP_TIMEOUT_NEVER_SLEEP = -1;
inline constexpr int SLEEP_TIMEOUT_SYSTEM_SETTING = -2;

// What the device offers the system: the screen, network reachability, links and folders.
class Device {
public:
    virtual ~Device() = default;

    virtual int ScreenWidth() const = 0;
    virtual int ScreenHeight() const = 0;
    virtual Rect SafeArea() const = 0;
    virtual int SleepTimeout() const = 0;
    virtual void SetSleepTimeout(int value) = 0;

    virtual NetworkReachability Reachability() const = 0;

    // The link through which the application was opened; empty when opened normally.
    virtual std::string LaunchURL() const = 0;
    // Hands an address to the system, which opens it with the application that handles it.
    // There is no result: the system does not say whether anything opened it.
    virtual void OpenURL(const std::string& url) = 0;

    // The read-only folder (or address) that holds the packaged page files.
    virtual std::string AssetFolder() const = 0;
    // A writable folder for temporary copies.
    virtual std::string CacheFolder() const = 0;
};

}  // namespace Engine
