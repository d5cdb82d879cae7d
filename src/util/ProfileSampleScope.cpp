#include "util/ProfileSampleScope.h"

using namespace CoinShell;

namespace Utility {

std::unique_ptr<ProfileSampleScope> ProfileSampleScope::Create(std::string_view /*name*/,
                                                               const Engine::Object* /*target*/) {
    // Profiling samples are not recorded in this system.
    return nullptr;
}

ProfileSampleScope::ProfileSampleScope(std::string_view /*name*/, const Engine::Object* /*target*/) {}

}  // namespace Utility
