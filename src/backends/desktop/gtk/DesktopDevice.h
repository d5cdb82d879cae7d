#pragma once

#include <gtk/gtk.h>

#include <string>

#include "backends/desktop/PosixFiles.h"
#include "platform/Device.h"

namespace CoinShell::Backends::Desktop::Gtk {

// Insets of the safe area from the window's edges, in device pixels.
struct SafeAreaInsets {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    friend bool operator==(const SafeAreaInsets&, const SafeAreaInsets&) = default;
};

// The device services of a desktop: the window stands for the screen, GIO gives reachability and
// opens addresses, the desktop's idle inhibition stands for the sleep timeout, and files are read and
// written with POSIX calls.
class DesktopDevice : public Platform::Device {
public:
    DesktopDevice(std::string assetFolder, std::string cacheFolder, SafeAreaInsets insets);
    ~DesktopDevice() override;
    DesktopDevice(const DesktopDevice&) = delete;
    DesktopDevice& operator=(const DesktopDevice&) = delete;

    // Called once the window exists; until then the screen is the window's default size.
    void AttachWindow(GtkApplication* application, GtkWindow* window);
    void DetachWindow();
    void SetLaunchURL(std::string url) { launchUrl_ = std::move(url); }

    int ScreenWidth() const override;
    int ScreenHeight() const override;
    Platform::Rect SafeArea() const override;
    int SleepTimeout() const override { return sleepTimeout_; }
    void SetSleepTimeout(int value) override;
    Platform::NetworkReachability Reachability() const override;
    std::string LaunchURL() const override { return launchUrl_; }
    void OpenURL(const std::string& url) override;
    std::string AssetFolder() const override { return assetFolder_; }
    std::string CacheFolder() const override { return cacheFolder_; }
    std::tm LocalTime() const override;
    Platform::Result<std::vector<std::uint8_t>> ReadFile(const std::string& path) const override {
        return files_.Read(path);
    }
    Platform::Result<void> WriteFileAtomically(const std::string& path,
                                               std::span<const std::uint8_t> bytes) override {
        return files_.WriteAtomically(path, bytes);
    }
    Platform::Result<void> RemoveFile(const std::string& path) override { return files_.Remove(path); }
    Platform::Result<std::uint64_t> FileSize(const std::string& path) const override {
        return files_.Size(path);
    }

    // The answer for a monitor state; kept apart so that it can be checked without a network change.
    static Platform::NetworkReachability ReachabilityOf(bool available, bool metered);

private:
    int ScaleFactor() const;
    void UpdateInhibit();

    std::string assetFolder_;
    std::string cacheFolder_;
    SafeAreaInsets insets_;
    std::string launchUrl_;
    int sleepTimeout_ = Platform::SLEEP_TIMEOUT_SYSTEM_SETTING;
    GtkApplication* application_ = nullptr;
    GtkWindow* window_ = nullptr;
    guint inhibitCookie_ = 0;
    PosixFiles files_;
};

}  // namespace CoinShell::Backends::Desktop::Gtk
