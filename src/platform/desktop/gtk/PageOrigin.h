#pragma once

#include <optional>
#include <string>

namespace Engine::Desktop {

// The origin a page is trusted from: the scheme, host and port of a web address, or the cache folder
// for a page copied there and loaded from a file address. Anything else is trusted from nowhere.
class PageOrigin {
public:
    // The origin of the address that the shell loads; none for an address with no usable origin.
    static std::optional<PageOrigin> Of(const std::string& loadedUrl, const std::string& cacheFolder);

    // Whether an address shown in the top frame belongs to this origin. The answer for the last address
    // is kept, as every page message asks again about the same one.
    bool Admits(const std::string& url) const;

    const std::string& Text() const { return text_; }

private:
    static std::optional<std::string> WebOrigin(const std::string& url);
    static std::optional<std::string> FilePath(const std::string& url);

    bool Decide(const std::string& url) const;

    bool isFile_ = false;
    mutable std::optional<std::string> lastUrl_;
    mutable bool lastAdmitted_ = false;
    std::string text_;  // "https://host:port", or the cache folder followed by "/"
};

}  // namespace Engine::Desktop
