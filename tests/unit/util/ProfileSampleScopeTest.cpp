/*
 * Checks that asking for a profile sample yields a null scope, with a live object or with an empty
 * name and no object, and that the engine log stays empty.
 */
#include "util/ProfileSampleScope.h"

#include <gtest/gtest.h>

#include <string_view>
#include <type_traits>

#include "backends/sim/SimEngine.h"
#include "engine/Runtime.h"

using namespace CoinShell;

namespace {

using Utility::ProfileSampleScope;

static_assert(std::is_final_v<ProfileSampleScope>);
// The trait is also false for a private constructor, since it tests access from outside.
static_assert(!std::is_constructible_v<ProfileSampleScope, std::string_view, const Engine::Object*>,
              "only Create makes scopes");

TEST(ProfileSampleScope, CreateGivesNoScopeAndTheBlockRunsUnchanged) {
    Backends::Sim::SimEngine sim;
    auto& object = sim.runtime().CreateObject("target");
    int ran = 0;
    {
        auto scope = ProfileSampleScope::Create("sample", &object);
        EXPECT_EQ(scope, nullptr);
        ++ran;
    }
    EXPECT_EQ(ProfileSampleScope::Create("", nullptr), nullptr);
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(sim.log.Entries().empty());
}

}  // namespace
