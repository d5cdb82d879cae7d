#pragma once

#include <memory>
#include <string_view>

#include "engine/Object.h"

namespace Utility {

// A profiling scope that records nothing: Create gives no scope, so a block bracketed by it runs unchanged.
// Written as `auto scope = ProfileSampleScope::Create(name, target);` it ends with its block.
class ProfileSampleScope final {
public:
    static std::unique_ptr<ProfileSampleScope> Create(std::string_view name,
                                                      const CoinShell::Engine::Object* target);

    ProfileSampleScope(const ProfileSampleScope&) = delete;
    ProfileSampleScope& operator=(const ProfileSampleScope&) = delete;
    ~ProfileSampleScope() { Dispose(); }

    void Dispose() {}

private:
    ProfileSampleScope(std::string_view name, const CoinShell::Engine::Object* target);
};

}  // namespace Utility
