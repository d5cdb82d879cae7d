#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/Device.h"

namespace Sorvani::MiniGame::Coin {

// The cached copies of a packaged page's files (image, script, page, under one base name). A set of
// copies counts as complete only once every file of one fetch is written whole: a record of the
// set is removed before the first file is replaced and written after the last, so a start that
// fails or crashes in between leaves no set that could be loaded as a mix of old and new files.
class PackagedPageCache {
public:
    using File = std::pair<std::string, std::vector<std::uint8_t>>;

    // page: the page's .html name; folder: the cache folder, whose files the device reads and writes.
    PackagedPageCache(CoinShell::Platform::Device& device, std::string folder, const std::string& page);

    // The page's file names in the order they are fetched, the page last.
    const std::vector<std::string>& Names() const { return names_; }
    const std::string& PageName() const { return names_.back(); }
    // The cached copy of a file.
    std::string PathOf(const std::string& name) const;
    // True when the copies on disk are one complete set.
    bool IsComplete() const;
    // Replaces the copies with the given files (one per name), each written whole. Throws
    // std::runtime_error naming the file that could not be written.
    void Store(const std::vector<File>& files) const;

    // A name inside a folder: one "/" between them, the name alone when it starts with "/".
    static std::string Join(const std::string& folder, const std::string& name);

private:
    std::string RecordPath() const;

    CoinShell::Platform::Device& device_;
    std::string folder_;
    std::vector<std::string> names_;
};

}  // namespace Sorvani::MiniGame::Coin
