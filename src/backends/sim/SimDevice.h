#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "platform/Device.h"

namespace CoinShell::Backends::Sim {

// A device whose screen, network, clock and folders the test sets, and which records opened
// addresses. Its files are those of the folders the test names (its temporary folders, on the disk),
// and a test can make the next read, write or removal fail.
class SimDevice : public Platform::Device {
public:
    int ScreenWidth() const override { return width_; }
    int ScreenHeight() const override { return height_; }
    Platform::Rect SafeArea() const override {
        return safeArea_ ? *safeArea_ : Platform::Rect{0, 0, float(width_), float(height_)};
    }
    int SleepTimeout() const override { return sleepTimeout_; }
    void SetSleepTimeout(int value) override { sleepTimeout_ = value; }
    Platform::NetworkReachability Reachability() const override { return reachability_; }
    std::string LaunchURL() const override { return launchUrl_; }
    void OpenURL(const std::string& url) override { opened_.push_back(url); }
    std::string AssetFolder() const override { return assetFolder_; }
    std::string CacheFolder() const override { return cacheFolder_; }
    std::tm LocalTime() const override { return localTime_; }
    Platform::Result<std::vector<std::uint8_t>> ReadFile(const std::string& path) const override;
    Platform::Result<void> WriteFileAtomically(const std::string& path,
                                               std::span<const std::uint8_t> bytes) override;
    Platform::Result<void> RemoveFile(const std::string& path) override;
    Platform::Result<std::uint64_t> FileSize(const std::string& path) const override;

    // Test controls. Without a set safe area it covers the whole screen.
    void SetScreen(int width, int height) {
        width_ = width;
        height_ = height;
    }
    void SetSafeArea(Platform::Rect area) { safeArea_ = area; }
    void SetReachability(Platform::NetworkReachability r) { reachability_ = r; }
    void SetLaunchURL(std::string url) { launchUrl_ = std::move(url); }
    void SetAssetFolder(std::string folder) { assetFolder_ = std::move(folder); }
    void SetCacheFolder(std::string folder) { cacheFolder_ = std::move(folder); }
    const std::vector<std::string>& OpenedURLs() const { return opened_; }
    // The clock stands still at the time set.
    void SetLocalTime(const std::tm& time) { localTime_ = time; }
    // The next read fails with the reason given.
    void FailNextRead(std::errc reason = std::errc::io_error) { failRead_ = reason; }
    // The next write (of path, when one is given) fails with the reason given and leaves the file as
    // it was.
    void FailNextWrite(std::errc reason = std::errc::no_space_on_device, std::string path = {}) {
        failWrite_ = WriteFailure{reason, std::move(path)};
    }
    // The next removal fails with the reason given and leaves the file as it was.
    void FailNextRemove(std::errc reason = std::errc::read_only_file_system) { failRemove_ = reason; }

private:
    static std::tm FirstLocalTime() {
        // 2024-05-06 07:08:09, a Monday: no two fields alike, so a field in the wrong place shows.
        std::tm time{};
        time.tm_year = 124;
        time.tm_mon = 4;
        time.tm_mday = 6;
        time.tm_hour = 7;
        time.tm_min = 8;
        time.tm_sec = 9;
        time.tm_wday = 1;
        time.tm_yday = 126;
        return time;
    }

    struct WriteFailure {
        std::errc reason;
        std::string path;
    };
    // The failure armed for a write of path, taken so that it fails once.
    std::optional<std::errc> TakeWriteFailure(const std::string& path);

    int width_ = 1080;
    int height_ = 1920;
    std::optional<Platform::Rect> safeArea_;
    int sleepTimeout_ = Platform::SLEEP_TIMEOUT_SYSTEM_SETTING;
    Platform::NetworkReachability reachability_ = Platform::NetworkReachability::ReachableViaLocalAreaNetwork;
    std::string launchUrl_;
    std::string assetFolder_;
    std::string cacheFolder_;
    std::vector<std::string> opened_;
    std::tm localTime_ = FirstLocalTime();
    mutable std::optional<std::errc> failRead_;
    std::optional<WriteFailure> failWrite_;
    std::optional<std::errc> failRemove_;
};

}  // namespace CoinShell::Backends::Sim
