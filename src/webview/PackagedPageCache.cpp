#include "webview/PackagedPageCache.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <system_error>

namespace Sorvani::MiniGame::Coin {

namespace {

const char* const ASSET_EXTENSIONS[] = {".jpg", ".js", ".html"};
constexpr const char* RECORD_SUFFIX = ".complete";

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// Writes beside the target and renames, so the target holds either its old bytes or all new ones.
void WriteWhole(const std::string& path, const std::string_view bytes) {
    const std::string part = path + ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            throw std::runtime_error("Could not write " + path + ": " + std::strerror(errno));
        }
    }
    std::error_code error;
    std::filesystem::rename(part, path, error);
    if (error) {
        std::filesystem::remove(part, error);
        throw std::runtime_error("Could not write " + path + ": " + error.message());
    }
}

}  // namespace

PackagedPageCache::PackagedPageCache(std::string folder, std::string page) : folder_(std::move(folder)) {
    for (const char* extension : ASSET_EXTENSIONS) {
        names_.push_back(ReplaceAll(page, ".html", extension));
    }
}

std::string PackagedPageCache::Join(const std::string& folder, const std::string& name) {
    if (name.starts_with('/')) {
        return name;
    }
    if (folder.empty() || folder.ends_with('/')) {
        return folder + name;
    }
    return folder + "/" + name;
}

std::string PackagedPageCache::PathOf(const std::string& name) const {
    return Join(folder_, name);
}

std::string PackagedPageCache::RecordPath() const {
    return PathOf(PageName()) + RECORD_SUFFIX;
}

bool PackagedPageCache::IsComplete() const {
    // The record lists each file with its size, one a line; the copies must match it.
    std::ifstream in(RecordPath());
    if (!in) {
        return false;
    }
    for (const auto& name : names_) {
        std::string line;
        if (!std::getline(in, line)) {
            return false;
        }
        std::error_code error;
        const auto size = std::filesystem::file_size(PathOf(name), error);
        if (error || line != std::to_string(size) + " " + name) {
            return false;
        }
    }
    return true;
}

void PackagedPageCache::Store(const std::vector<File>& files) const {
    std::error_code error;
    std::filesystem::remove(RecordPath(), error);
    if (error) {
        throw std::runtime_error("Could not write " + RecordPath() + ": " + error.message());
    }
    std::ostringstream record;
    for (const auto& [name, bytes] : files) {
        WriteWhole(PathOf(name), std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        record << bytes.size() << ' ' << name << '\n';
    }
    WriteWhole(RecordPath(), record.str());
}

}  // namespace Sorvani::MiniGame::Coin
