#pragma once

#include <cstdint>
#include <ctime>
#include <span>
#include <string>
#include <vector>

#include "platform/Result.h"
#include "platform/Types.h"

namespace CoinShell::Platform {

// The three answers of the reachability test.
enum class NetworkReachability {
    NotReachable = 0,
    ReachableViaCarrierDataNetwork = 1,
    ReachableViaLocalAreaNetwork = 2
};

// The value of the sleep timeout that keeps the screen on.
inline constexpr int SLEEP_TIMEOUT_NEVER_SLEEP = -1;
inline constexpr int SLEEP_TIMEOUT_SYSTEM_SETTING = -2;

// What the device offers the system: the screen, network reachability, links, the clock and folders.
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

    // The date and time now, in the device's time zone.
    virtual std::tm LocalTime() const = 0;

    // Whole-file access to the asset folder and the cache folder. The system copies packaged files
    // whole into the cache and keeps there a record of a complete set of copies, so these four
    // operations are all it needs; keeping them few keeps each backend's failure branches testable.
    // A failure is the system's error code with its text; the caller names the file in its own words.

    // The bytes of a whole file.
    virtual Result<std::vector<std::uint8_t>> ReadFile(const std::string& path) const = 0;
    // Writes the bytes beside the file, makes them durable and renames them over it, so the file
    // holds either its old bytes or all the new ones. Nothing is left beside it on failure.
    virtual Result<void> WriteFileAtomically(const std::string& path,
                                             std::span<const std::uint8_t> bytes) = 0;
    // Removes a file; a file that is not there is no failure.
    virtual Result<void> RemoveFile(const std::string& path) = 0;
    // The size of a regular file; an error when there is none or it cannot be examined.
    virtual Result<std::uint64_t> FileSize(const std::string& path) const = 0;
};

}  // namespace CoinShell::Platform
