/*
 * Reduces addresses to a comparable form and decides whether a later address belongs to the page
 * first loaded. Of tries the address as a web origin, then as a file under the cache folder, and
 * keeps the result as text. Admits parses the later address the same way, comparing web origins
 * for equality and file paths by prefix.
 */
#include "platform/desktop/gtk/PageOrigin.h"

#include <glib.h>

#include <memory>

namespace Engine::Desktop {

namespace {
struct UriFree {
    void operator()(GUri* uri) const { g_uri_unref(uri); }
};
struct CharFree {
    void operator()(char* text) const { g_free(text); }
};

std::string Lower(const char* text) {
    std::unique_ptr<char, CharFree> lowered(g_ascii_strdown(text, -1));
    return lowered.get();
}
}  // namespace

std::optional<std::string> PageOrigin::WebOrigin(const std::string& url) {
    std::unique_ptr<GUri, UriFree> uri(g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr));
    if (!uri || !g_uri_get_host(uri.get()) || *g_uri_get_host(uri.get()) == '\0') {
        return std::nullopt;
    }
    const std::string scheme = Lower(g_uri_get_scheme(uri.get()));
    int port = g_uri_get_port(uri.get());
    if (scheme == "http") {
        port = port < 0 ? 80 : port;
    } else if (scheme == "https") {
        port = port < 0 ? 443 : port;
    } else {
        return std::nullopt;
    }
    return scheme + "://" + Lower(g_uri_get_host(uri.get())) + ":" + std::to_string(port);
}

std::optional<std::string> PageOrigin::FilePath(const std::string& url) {
    std::unique_ptr<GUri, UriFree> uri(g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr));
    if (!uri || Lower(g_uri_get_scheme(uri.get())) != "file") {
        return std::nullopt;
    }
    const char* host = g_uri_get_host(uri.get());
    if (host && *host != '\0' && Lower(host) != "localhost") {
        return std::nullopt;
    }
    // The parser has already decoded percent escapes, so "%2e%2e" is seen as ".." by the check
    // below.
    std::string path = g_uri_get_path(uri.get());
    // A parent step could leave the folder while the text still starts with it.
    if (path.find("/../") != std::string::npos || path.ends_with("/..")) {
        return std::nullopt;
    }
    return path;
}

std::optional<PageOrigin> PageOrigin::Of(const std::string& loadedUrl, const std::string& cacheFolder) {
    PageOrigin origin;
    if (auto web = WebOrigin(loadedUrl)) {
        origin.text_ = *web;
        return origin;
    }
    auto path = FilePath(loadedUrl);
    if (!path || cacheFolder.empty()) {
        return std::nullopt;
    }
    std::string folder = cacheFolder;
    // Without the closing slash, "/data/cache" would also match "/data/cache2/page.html".
    if (!folder.ends_with('/')) {
        folder.push_back('/');
    }
    if (!path->starts_with(folder)) {
        return std::nullopt;
    }
    origin.isFile_ = true;
    origin.text_ = folder;
    return origin;
}

bool PageOrigin::Admits(const std::string& url) const {
    // lastUrl_ starts with no value, which differs even from an empty address, so the first call
    // always decides.
    if (lastUrl_ != url) {
        lastAdmitted_ = Decide(url);
        lastUrl_ = url;
    }
    return lastAdmitted_;
}

bool PageOrigin::Decide(const std::string& url) const {
    if (isFile_) {
        auto path = FilePath(url);
        return path && path->starts_with(text_);
    }
    auto web = WebOrigin(url);
    return web && *web == text_;
}

}  // namespace Engine::Desktop
