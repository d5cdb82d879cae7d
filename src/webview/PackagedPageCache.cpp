/*
 * Keeps copies of a page's files in one folder, with a text record of their sizes and names that
 * tells whether they belong together. The constructor derives the names from the page's name, and
 * their order is also the order of the record's lines. Store drops the record, writes the files,
 * then writes a new record; IsComplete reads it back and compares sizes, not contents.
 */
#include "webview/PackagedPageCache.h"

#include <sstream>
#include <stdexcept>
#include <string_view>

#include "engine/Format.h"

using namespace CoinShell;

namespace Sorvani::MiniGame::Coin {

namespace {

// The page's own extension stays last, since PageName returns the last name: "coin.html" gives
// "coin.jpg", "coin.js", "coin.html".
const char* const ASSET_EXTENSIONS[] = {".jpg", ".js", ".html"};
constexpr const char* RECORD_SUFFIX = ".complete";

}  // namespace

PackagedPageCache::PackagedPageCache(Platform::Device& device, std::string folder, const std::string& page)
    : device_(device), folder_(std::move(folder)) {
    for (const char* extension : ASSET_EXTENSIONS) {
        names_.push_back(Engine::ReplaceAll(page, ".html", extension));
    }
}

std::string PackagedPageCache::Join(const std::string& folder, const std::string& name) {
    if (name.starts_with('/')) {
        return name;
    }
    // An empty folder adds no "/", which would turn a relative name into an absolute path.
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
    const auto record = device_.ReadFile(RecordPath());
    if (record.IsError()) {
        return false;
    }
    std::istringstream in(std::string(record.Value().begin(), record.Value().end()));
    // Lines are matched by position, so Store must be given its files in the order of names_. A
    // 5-byte "coin.js" needs exactly the line "5 coin.js" in second place.
    for (const auto& name : names_) {
        std::string line;
        if (!std::getline(in, line)) {
            return false;
        }
        const auto size = device_.FileSize(PathOf(name));
        if (size.IsError() || line != std::to_string(size.Value()) + " " + name) {
            return false;
        }
    }
    return true;
}

void PackagedPageCache::Store(const std::vector<File>& files) const {
    // Each copy is written beside its file and renamed over it, so it holds either its old bytes or
    // all new ones.
    const auto write = [this](const std::string& path, std::span<const std::uint8_t> bytes) {
        if (const auto written = device_.WriteFileAtomically(path, bytes); written.IsError()) {
            throw std::runtime_error("Could not write " + path + ": " + written.GetError().text);
        }
    };
    // The old record could still match new copies of equal size, so no file is touched until it is
    // gone.
    if (const auto removed = device_.RemoveFile(RecordPath()); removed.IsError()) {
        throw std::runtime_error("Could not write " + RecordPath() + ": " + removed.GetError().text);
    }
    std::ostringstream record;
    for (const auto& [name, bytes] : files) {
        write(PathOf(name), bytes);
        record << bytes.size() << ' ' << name << '\n';
    }
    const std::string text = record.str();
    write(RecordPath(), std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace Sorvani::MiniGame::Coin
