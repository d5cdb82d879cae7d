#pragma once

#include <boost/describe.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The plain records of the static holder Game. Each is described for the engine's JSON serializer;
// the members are written in declaration order under their own names.
namespace Sorvani::MiniGame::Coin::Game {

// The page's opaque save text, stored under "Config". The text itself can be absent, which is
// written as null and differs from an empty text.
struct SaveData {
    std::optional<std::string> json;
    BOOST_DESCRIBE_CLASS(SaveData, (), (json), (), ())
};

// A SaveData written from a text held elsewhere: the same JSON, without a copy of the text.
struct SaveDataView {
    std::optional<std::string_view> json;
    BOOST_DESCRIBE_CLASS(SaveDataView, (), (json), (), ())
};

struct StringKeyValuePair {
    std::string key;
    std::string value;
    BOOST_DESCRIBE_CLASS(StringKeyValuePair, (), (key, value), (), ())
};

// The page message envelope: a key and the UTF-8 bytes of the text value.
struct BytesKeyValuePair {
    std::string key;
    std::vector<std::uint8_t> value;
    BOOST_DESCRIBE_CLASS(BytesKeyValuePair, (), (key, value), (), ())
};

struct Margine {
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;
    BOOST_DESCRIBE_CLASS(Margine, (), (left, top, right, bottom), (), ())
};

struct MargineInt {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    BOOST_DESCRIBE_CLASS(MargineInt, (), (left, top, right, bottom), (), ())
};

}  // namespace Sorvani::MiniGame::Coin::Game
