#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/Device.h"

namespace Engine::Sim {

// A device whose screen, network and folders the test sets, and which records opened addresses.
class SimDevice : public Device {
public:
    int ScreenWidth() const override { return width_; }
    int ScreenHeight() const override { return height_; }
    Rect SafeArea() const override {
        return safeArea_ ? *safeArea_ : Rect{0, 0, float(width_), float(height_)};
    }
    int SleepTimeout() const override { return sleepTimeout_; }
    void SetSleepTimeout(int value) override { sleepTimeout_ = value; }
    NetworkReachability Reachability() const override { return reachability_; }
    std::string LaunchURL() const override { return launchUrl_; }
    void OpenURL(const std::string& url) override { opened_.push_back(url); }
    std::string AssetFolder() const override { return assetFolder_; }
    std::string CacheFolder() const override { return cacheFolder_; }

    // Test controls. Without a set safe area it covers the whole screen.
    void SetScreen(int width, int height) {
        width_ = width;
        height_ = height;
    }
    void SetSafeArea(Rect area) { safeArea_ = area; }
    void SetReachability(NetworkReachability r) { reachability_ = r; }
    void SetLaunchURL(std::string url) { launchUrl_ = std::move(url); }
    void SetAssetFolder(std::string folder) { assetFolder_ = std::move(folder); }
    void SetCacheFolder(std::string folder) { cacheFolder_ = std::move(folder); }
    const std::vector<std::string>& OpenedURLs() const { return opened_; }

private:
    int width_ = 1080;
    int height_ = 1920;
    std::optional<Rect> safeArea_;
    int sleepTimeout_ = SLEEP_TIMEOUT_SYSTEM_SETTING;
    NetworkReachability reachability_ = NetworkReachability::ReachableViaLocalAreaNetwork;
    std::string launchUrl_;
    std::string assetFolder_;
    std::string cacheFolder_;
    std::vector<std::string> opened_;
};

}  // namespace Engine::Sim
