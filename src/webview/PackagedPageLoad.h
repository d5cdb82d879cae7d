#pragma once

#include <string>

#include "engine/Object.h"
#include "engine/WebViewObject.h"
#include "webview/PackagedPageCache.h"

namespace Sorvani::MiniGame::Coin {

// A packaged page on its way into the view: where its files come from, their copies in the cache
// folder, and the query its cached copy is loaded with. It holds the view by a weak reference, as
// the files may arrive after the view is gone.
struct PackagedPageLoad {
    CoinShell::Platform::Device& device;
    // The page's .html name without the address's decoration, and the folder or address of its files.
    std::string page;
    std::string assets;
    PackagedPageCache cache;
    // The decoration ("?date=...&boot=app"), which goes on the cached page's address.
    std::string query;
    CoinShell::Engine::WeakRef<CoinShell::Engine::WebViewObject> view;

    // Where a file of the page comes from.
    std::string SourceOf(const std::string& name) const { return PackagedPageCache::Join(assets, name); }
    // Whether the files are fetched (the assets are at an address) rather than read from a folder.
    bool IsFetched() const;
    // Loads the cached copy of the page, while the view lives.
    void Show() const;
    // Copies the files from the asset folder into the cache folder; throws std::runtime_error naming
    // the file that could not be read or written.
    void CopyFiles() const;
};

}  // namespace Sorvani::MiniGame::Coin
