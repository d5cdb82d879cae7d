/*
 * Maps each key to a fixed name and passes reads, deletes and flushes to the engine's stored
 * settings under that name. The two text reads turn exceptions into an error line and an empty
 * result, so the return value does not tell a failed read from a missing entry. Nothing here
 * flushes except Write.
 */
#include "storage/SaveData.h"

#include <array>

#include "engine/Format.h"

namespace Sorvani::MiniGame::Coin {

namespace {
// DeleteAll walks this list, so a key missing from it would keep its entry.
constexpr std::array<SaveData::Key, 4> ALL_KEYS = {SaveData::Key::Test, SaveData::Key::Config,
                                                   SaveData::Key::UserToken, SaveData::Key::AdjustSaveData};
}  // namespace

std::string SaveData::KeyName(Key key) {
    switch (key) {
        // These names are the stored keys; changing one would cut it off from records already
        // saved.
        case Key::Test:
            return "Test";
        case Key::Config:
            return "Config";
        case Key::UserToken:
            return "UserToken";
        case Key::AdjustSaveData:
            return "AdjustSaveData";
    }
    return std::to_string(static_cast<std::int32_t>(key));
}

std::optional<std::string> SaveData::GetText(Key key) {
    try {
        return Engine::StoredSettings::GetString(ToHash(key), std::nullopt);
    } catch (const std::exception&) {
        LogFailure("SaveData.Get failed. Key: {0}", key);
        return std::nullopt;
    }
}

std::optional<std::string_view> SaveData::ViewText(Key key) {
    try {
        return Engine::StoredSettings::ViewString(ToHash(key));
    } catch (const std::exception&) {
        LogFailure("SaveData.Get failed. Key: {0}", key);
        return std::nullopt;
    }
}

std::uint64_t SaveData::Revision() {
    return Engine::StoredSettings::Revision();
}

void SaveData::Delete(Key key) {
    Engine::StoredSettings::DeleteKey(ToHash(key));
}

void SaveData::Write() {
    Engine::StoredSettings::Save();
}

void SaveData::DeleteAll() {
    for (Key key : ALL_KEYS) {
        // A throw here ends the loop, leaving the later keys in place.
        Delete(key);
    }
}

void SaveData::LogFailure(std::string_view format, Key key) {
    Engine::Log::Error(Engine::Format(format, KeyName(key)));
}

}  // namespace Sorvani::MiniGame::Coin
