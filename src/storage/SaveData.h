#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "engine/Json.h"
#include "engine/Log.h"
#include "engine/StoredSettings.h"

namespace Sorvani::MiniGame::Coin {

// Typed records kept as JSON text in the engine's stored settings, under a fixed set of keys.
// A failed read or write becomes one error line carrying only the key's name; the caller gets
// its default (Get) or nothing happens (Set).
class SaveData {
public:
    enum class Key : std::int32_t { Test = 0, Config = 1, UserToken = 2, AdjustSaveData = 3 };

    // Stores the record's JSON text under the key. Does not flush. False when it was not stored.
    // A stored record that could not be read is kept under another key first (KeepUnreadable).
    template <typename T>
    static bool Set(Key key, const T& value) {
        return SetAs<T>(key, value);
    }
    // Set for a value that writes the JSON of a Stored record (a view of a text held elsewhere).
    template <typename Stored, typename T>
    static bool SetAs(Key key, const T& value) {
        if (!KeepUnreadable(key, &Readable<Stored>)) {
            return false;
        }
        try {
            CoinShell::Engine::StoredSettings::SetString(ToHash(key),
                                                         CoinShell::Engine::Json::Serialize(value));
            MarkWritten(key, &Readable<Stored>);
            return true;
        } catch (const std::exception&) {
            LogFailure("SaveData.Set failed. Key: {0}", key);
            return false;
        }
    }

    // The record stored under the key, or defaultValue when nothing (or an empty text) is stored
    // or the stored text cannot be read as a T.
    template <typename T>
    static T Get(Key key, T defaultValue = T{}) {
        return FromText(key, GetText(key), std::move(defaultValue));
    }

    // The text stored under the key as it is kept, or none when nothing is stored or the read
    // failed (logged as Get logs it). Get reads its record from this text.
    static std::optional<std::string> GetText(Key key);
    // The same text where the stored settings keep it, without a copy; it holds until the stored
    // settings are next changed or viewed.
    static std::optional<std::string_view> ViewText(Key key);
    // The stored settings' revision: while it stays the same, so does every text they hold.
    static std::uint64_t Revision();

    // The record in a text that GetText or ViewText gave for the key, read as Get reads it.
    template <typename T>
    static T FromText(Key key, const std::optional<std::string_view>& text, T defaultValue = T{}) {
        if (!text || text->empty()) {
            return defaultValue;
        }
        try {
            return CoinShell::Engine::Json::Deserialize<T>(*text);
        } catch (const std::exception&) {
            LogFailure("SaveData.Get failed. Key: {0}", key);
            MarkUnreadable(key);
            return defaultValue;
        }
    }

    // The key under which an unreadable record of the key was kept last in this run, or none.
    static std::optional<std::string> KeptUnreadableKey(Key key);

    // Delete, Write and DeleteAll let failures of the stored settings reach the caller. Delete keeps
    // a record that could not be read first, as Set does, and deletes nothing when it cannot.
    static void Delete(Key key);
    static void Write();
    // Removes every member's entry in ascending value order; other keys stay. Does not flush.
    static void DeleteAll();

    // The member's name, case as written (a value outside the enumeration gives its number).
    static std::string KeyName(Key key);

private:
    template <typename T>
    static bool Readable(std::string_view text) {
        try {
            static_cast<void>(CoinShell::Engine::Json::Deserialize<T>(text));
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }
    // Before a write over the key: when the stored text cannot be read (readable says so) or a read
    // of the key failed in this run, its text is stored under "<key>.unreadable" (or
    // "<key>.unreadable.<n>" when that one holds another text), named in an error line. False, with
    // an error line, when the text cannot be read to be kept: the record is then not overwritten.
    static bool KeepUnreadable(Key key, bool (*readable)(std::string_view));
    static void MarkUnreadable(Key key);
    // The key's text was just written from a record that readable reads: until the stored settings
    // change again, KeepUnreadable knows it readable without reading (a save runs to megabytes).
    static void MarkWritten(Key key, bool (*readable)(std::string_view));
    // The stored-settings key of a member: its name. Nothing is hashed.
    static std::string ToHash(Key key) { return KeyName(key); }
    static void LogFailure(std::string_view format, Key key);
};

}  // namespace Sorvani::MiniGame::Coin
