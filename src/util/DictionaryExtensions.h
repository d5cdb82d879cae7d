#pragma once

#include <concepts>
#include <cstdint>
#include <iterator>
#include <utility>

#include "engine/RandomSource.h"

namespace Sorvani::MiniGame::Coin {

// Safe forms of common work on key-value maps (std::map, std::unordered_map). A null pointer stands
// for an absent map and is answered with the value type's default or no effect.
class DictionaryExtensions {
public:
    DictionaryExtensions() = delete;

    // The value under key, or the default value when the key or the map is absent.
    template <typename Map>
    static typename Map::mapped_type Get(const Map* items, const typename Map::key_type& key) {
        if (!items) {
            return {};
        }
        auto it = items->find(key);
        return it == items->end() ? typename Map::mapped_type{} : it->second;
    }

    // Adds the key or replaces its value.
    template <typename Map>
    static void Set(Map* items, const typename Map::key_type& key, typename Map::mapped_type value) {
        if (items) {
            items->insert_or_assign(key, std::move(value));
        }
    }

    // Adds to the value under key with wrapping 32-bit addition, or stores value for a new key.
    template <typename Map>
    requires std::same_as<typename Map::mapped_type, int>
    static void AddValue(Map* items, const typename Map::key_type& key, int value) {
        if (!items) {
            return;
        }
        auto [it, inserted] = items->try_emplace(key, value);
        if (!inserted) {
            it->second =
                static_cast<int>(static_cast<std::uint32_t>(it->second) + static_cast<std::uint32_t>(value));
        }
    }

    // The value at a uniformly drawn position of the map's enumeration order.
    template <typename Map>
    static typename Map::mapped_type Random(const Map* items) {
        if (!items || items->empty()) {
            return {};
        }
        int position = CoinShell::Engine::Random::Range(0, static_cast<int>(items->size()));
        return std::next(items->begin(), position)->second;
    }
};

}  // namespace Sorvani::MiniGame::Coin
