/*
 * Forwards each call to the settings store of the running engine. The store is looked up afresh
 * every time, so nothing is cached here, and a call while no engine runs throws std::logic_error.
 */
#include "engine/StoredSettings.h"

#include <utility>

#include "engine/Runtime.h"

namespace CoinShell::Engine {

namespace {
Platform::SettingsStore& store() {
    return Runtime::Require().GetPlatform().GetSettings();
}
}  // namespace

std::optional<std::string> StoredSettings::GetString(const std::string& key,
                                                     std::optional<std::string> fallback) {
    return store().GetString(key, std::move(fallback));
}
std::optional<std::string_view> StoredSettings::ViewString(const std::string& key) {
    return store().ViewString(key);
}
std::uint64_t StoredSettings::Revision() {
    return store().Revision();
}
bool StoredSettings::HasKey(const std::string& key) {
    return store().HasKey(key);
}
void StoredSettings::SetString(const std::string& key, std::string value) {
    store().SetString(key, std::move(value));
}
void StoredSettings::DeleteKey(const std::string& key) {
    store().DeleteKey(key);
}
// SetString and DeleteKey do not flush by themselves, so a caller that needs the store flushed
// calls this after its changes.
void StoredSettings::Save() {
    store().Flush();
}

}  // namespace CoinShell::Engine
