#include "storage/SaveData.h"

#include <array>
#include <memory>
#include <stdexcept>

#include "engine/Format.h"
#include "engine/Runtime.h"

using namespace CoinShell;

namespace Sorvani::MiniGame::Coin {

namespace {
constexpr std::array<SaveData::Key, 4> ALL_KEYS = {SaveData::Key::Test, SaveData::Key::Config,
                                                   SaveData::Key::UserToken, SaveData::Key::AdjustSaveData};
// The most kept copies of one key's unreadable records; the oldest ones stay, later ones are refused.
constexpr int MAX_KEPT = 100;

// The keys whose stored record failed to read in this run, and where each was kept last.
// They belong to the engine that runs: another engine (a test's next one) starts with none.
struct Unreadable {
    std::weak_ptr<const void> engine;
    std::array<bool, ALL_KEYS.size()> failed{};
    std::array<std::optional<std::string>, ALL_KEYS.size()> keptUnder;
    // Per key, the stored settings' revision just after this run wrote the key's text, and the check
    // that text was written for.
    struct Written {
        std::uint64_t revision = 0;
        bool (*readable)(std::string_view) = nullptr;
    };
    std::array<std::optional<Written>, ALL_KEYS.size()> written;
};
Unreadable& UnreadableKeys() {
    static Unreadable keys;
    Engine::Runtime* running = Engine::Runtime::Current();
    const std::shared_ptr<const void> engine =
        running ? std::shared_ptr<const void>(running->GetPostTarget()) : nullptr;
    const bool same =
        !keys.engine.expired() && !keys.engine.owner_before(engine) && !engine.owner_before(keys.engine);
    if (!same) {
        keys = Unreadable{engine, {}, {}, {}};
    }
    return keys;
}
std::optional<size_t> IndexOf(SaveData::Key key) {
    const auto at = static_cast<std::int32_t>(key);
    return at >= 0 && at < static_cast<std::int32_t>(ALL_KEYS.size()) ? std::optional(static_cast<size_t>(at))
                                                                      : std::nullopt;
}
}  // namespace

void SaveData::MarkUnreadable(Key key) {
    if (auto at = IndexOf(key)) {
        UnreadableKeys().failed[*at] = true;
    }
}

std::optional<std::string> SaveData::KeptUnreadableKey(Key key) {
    auto at = IndexOf(key);
    return at ? UnreadableKeys().keptUnder[*at] : std::nullopt;
}

void SaveData::MarkWritten(Key key, bool (*readable)(std::string_view)) {
    if (auto at = IndexOf(key)) {
        UnreadableKeys().written[*at] = Unreadable::Written{Engine::StoredSettings::Revision(), readable};
    }
}

bool SaveData::KeepUnreadable(Key key, bool (*readable)(std::string_view)) {
    const auto at = IndexOf(key);
    const bool failedBefore = at && UnreadableKeys().failed[*at];
    // A view: a save runs to megabytes, and only an unreadable one is copied.
    std::optional<std::string_view> view;
    try {
        view = Engine::StoredSettings::ViewString(ToHash(key));
    } catch (const std::exception&) {
        LogFailure("SaveData: the record under {0} cannot be read, so it is not overwritten", key);
        MarkUnreadable(key);
        return false;
    }
    if (!view || view->empty()) {
        return true;
    }
    if (!failedBefore) {
        // Nothing was set or deleted since this run wrote the text, for the same check: it reads.
        const auto& written = at ? UnreadableKeys().written[*at] : std::nullopt;
        if (!readable ||
            (written && written->readable == readable &&
             written->revision == Engine::StoredSettings::Revision()) ||
            readable(*view)) {
            return true;
        }
    }
    // A copy: the view ends with the next change of the stored settings.
    const std::optional<std::string> text(*view);
    // Also a record that reads well now: the page was answered as though there were none, so what it
    // writes now may be a fresh start over it.
    const std::string base = ToHash(key) + ".unreadable";
    for (int n = 1; n <= MAX_KEPT; ++n) {
        const std::string keptKey = n == 1 ? base : base + "." + std::to_string(n);
        try {
            const auto kept = Engine::StoredSettings::GetString(keptKey, std::nullopt);
            if (kept && *kept != *text) {
                continue;
            }
            if (!kept) {
                Engine::StoredSettings::SetString(keptKey, *text);
            }
        } catch (const std::exception&) {
            LogFailure(
                "SaveData: the unreadable record under {0} could not be kept, so it is not overwritten", key);
            return false;
        }
        Engine::Log::Error("SaveData: the record under " + KeyName(key) +
                           " could not be read; its text is kept under " + keptKey +
                           " before it is overwritten");
        if (at) {
            UnreadableKeys().failed[*at] = false;
            UnreadableKeys().keptUnder[*at] = keptKey;
        }
        return true;
    }
    LogFailure("SaveData: too many unreadable records of {0} are kept; it is not overwritten", key);
    return false;
}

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
        MarkUnreadable(key);
        return std::nullopt;
    }
}

std::optional<std::string_view> SaveData::ViewText(Key key) {
    try {
        return Engine::StoredSettings::ViewString(ToHash(key));
    } catch (const std::exception&) {
        LogFailure("SaveData.Get failed. Key: {0}", key);
        MarkUnreadable(key);
        return std::nullopt;
    }
}

std::uint64_t SaveData::Revision() {
    return Engine::StoredSettings::Revision();
}

void SaveData::Delete(Key key) {
    if (!KeepUnreadable(key, nullptr)) {
        throw std::runtime_error("SaveData: the record under " + KeyName(key) +
                                 " could not be read to be kept; it is not deleted");
    }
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
