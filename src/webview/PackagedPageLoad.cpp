/*
 * Brings a packaged page's files into the cache folder and points the view at the cached page.
 * CopyFiles serves sources the device can read; when IsFetched is true, the caller fetches the
 * files and stores them in the cache itself. Show comes after either, since it loads the cached
 * path and not the source.
 */
#include "webview/PackagedPageLoad.h"

#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

#include "engine/Format.h"

using namespace CoinShell;

namespace Sorvani::MiniGame::Coin {

namespace {

std::vector<std::uint8_t> ReadFile(const Platform::Device& device, const std::string& path) {
    auto bytes = device.ReadFile(path);
    if (bytes.IsError()) {
        throw std::runtime_error("Could not read " + path + ": " + bytes.GetError().text);
    }
    return std::move(bytes).Value();
}

void WriteFile(Platform::Device& device, const std::string& path, const std::vector<std::uint8_t>& bytes) {
    if (device.WriteFileAtomically(path, bytes).IsError()) {
        throw std::runtime_error("Could not write " + path);
    }
}

}  // namespace

bool PackagedPageLoad::IsFetched() const {
    return SourceOf(cache.PageName()).find("://") != std::string::npos;
}

void PackagedPageLoad::Show() const {
    if (auto* live = view.Get()) {
        // Spaces are escaped in the query alone: "?date=1/2 10:00" becomes "?date=1/2%2010:00".
        live->LoadURL(live->FileAddress(cache.PathOf(cache.PageName())) +
                      Engine::ReplaceAll(query, " ", "%20"));
    }
}

void PackagedPageLoad::CopyFiles() const {
    for (const auto& name : cache.Names()) {
        WriteFile(device, cache.PathOf(name), ReadFile(device, SourceOf(name)));
    }
}

}  // namespace Sorvani::MiniGame::Coin
