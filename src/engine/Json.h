#pragma once

// JSON for plain records. A record lists its public fields in declaration order with
// BOOST_DESCRIBE_STRUCT (at namespace scope) or BOOST_DESCRIBE_CLASS (inside the class, which also
// serves nested records). Writing gives compact JSON with the members in that order. Reading keeps
// the default of a missing member, ignores extra members and fails on a wrong type.

#include <algorithm>
#include <boost/describe.hpp>
#include <boost/json.hpp>
#include <boost/mp11.hpp>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/Utf8.h"

namespace CoinShell::Engine::Json {

class JsonError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <typename T>
struct IsVector : std::false_type {};
template <typename T>
struct IsVector<std::vector<T>> : std::true_type {};

template <typename T>
constexpr bool IsDescribed = boost::describe::has_describe_members<T>::value;

template <typename T>
boost::json::value ToValue(const T& v);
template <typename T>
T FromValue(const boost::json::value& v, std::string_view where);

template <typename T>
boost::json::value ToValue(const T& v) {
    // Tested before the integral branch because bool is an integral type too; there, true would be
    // written as 1.
    if constexpr (std::is_same_v<T, bool>) {
        return boost::json::value(v);
    } else if constexpr (std::is_integral_v<T>) {
        return boost::json::value(static_cast<std::int64_t>(v));
    } else if constexpr (std::is_floating_point_v<T>) {
        return boost::json::value(static_cast<double>(v));
    } else if constexpr (std::is_same_v<T, std::string>) {
        return boost::json::value(boost::json::string_view(v.data(), v.size()));
    } else if constexpr (IsOptional<T>::value) {
        // An empty optional is written as null, not left out, and FromValue turns null back into
        // an empty optional.
        return v ? ToValue(*v) : boost::json::value(nullptr);
    } else if constexpr (IsVector<T>::value) {
        boost::json::array a;
        a.reserve(v.size());
        for (const auto& e : v) {
            a.push_back(ToValue(e));
        }
        return a;
    } else {
        static_assert(IsDescribed<T>, "a record must be described with BOOST_DESCRIBE_STRUCT or _CLASS");
        boost::json::object o;
        // With mod_public alone, private and inherited members are not listed, so they are neither
        // written here nor read in FromValue.
        boost::mp11::mp_for_each<boost::describe::describe_members<T, boost::describe::mod_public>>(
            [&](auto member) { o.emplace(member.name, ToValue(v.*member.pointer)); });
        return o;
    }
}

// An empty path means the root: a string read as an int there gives "JSON value at '$' is not an
// integer". Being noreturn, it also assures the compiler that n in the integer branch is set
// before use.
[[noreturn]] inline void Fail(std::string_view where, std::string_view expected) {
    throw JsonError("JSON value at '" + std::string(where.empty() ? "$" : where) + "' is not " +
                    std::string(expected));
}

template <typename T>
T FromValue(const boost::json::value& v, std::string_view where) {
    if constexpr (std::is_same_v<T, bool>) {
        if (!v.is_bool()) {
            Fail(where, "a boolean");
        }
        return v.get_bool();
    } else if constexpr (std::is_integral_v<T>) {
        // Integers accept integral doubles such as 12.0, and refuse fractions and out-of-range values.
        long double n;
        // The parser stores an integer as int64 when it fits and as uint64 above that, so both
        // kinds are accepted.
        if (v.is_int64()) {
            n = static_cast<long double>(v.get_int64());
        } else if (v.is_uint64()) {
            // 12.5 fails this test because trunc gives 12. An infinity passes it and is refused by
            // the range check below.
            n = static_cast<long double>(v.get_uint64());
        } else if (v.is_double() && std::trunc(v.get_double()) == v.get_double()) {
            n = v.get_double();
        } else {
            Fail(where, "an integer");
        }
        // Must come before the cast, since converting a floating value that the target type cannot
        // hold is undefined. For a std::uint8_t, 300 and -1 both stop here.
        if (n < static_cast<long double>(std::numeric_limits<T>::min()) ||
            n > static_cast<long double>(std::numeric_limits<T>::max())) {
            Fail(where, "an integer in range");
        }
        return static_cast<T>(n);
    } else if constexpr (std::is_floating_point_v<T>) {
        if (!v.is_number()) {
            Fail(where, "a number");
        }
        // Integers are accepted as well, so 3 fills a double with 3.0.
        return static_cast<T>(v.to_number<double>());
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!v.is_string()) {
            Fail(where, "a string");
        }
        return std::string(v.get_string());
    } else if constexpr (IsOptional<T>::value) {
        if (v.is_null()) {
            return std::nullopt;
        }
        return FromValue<typename T::value_type>(v, where);
    } else if constexpr (IsVector<T>::value) {
        if (!v.is_array()) {
            Fail(where, "an array");
        }
        T out;
        out.reserve(v.get_array().size());
        // One path serves all elements and carries no index: a bad name in any entry of players is
        // reported at 'players[].name'.
        std::string item = std::string(where) + "[]";
        for (const auto& e : v.get_array()) {
            out.push_back(FromValue<typename T::value_type>(e, item));
        }
        return out;
    } else {
        static_assert(IsDescribed<T>, "a record must be described with BOOST_DESCRIBE_STRUCT or _CLASS");
        if (!v.is_object()) {
            Fail(where, "an object");
        }
        const auto& o = v.get_object();
        // Value-initialised, so a member missing from the JSON keeps its default initialiser, or
        // zero for a plain number.
        T out{};
        boost::mp11::mp_for_each<boost::describe::describe_members<T, boost::describe::mod_public>>(
            [&](auto member) {
                // An explicit null counts as present, so it fails unless the field is optional.
                if (auto* found = o.if_contains(member.name)) {
                    using M = std::remove_cvref_t<decltype(out.*member.pointer)>;
                    std::string path =
                        where.empty() ? std::string(member.name) : std::string(where) + "." + member.name;
                    out.*member.pointer = FromValue<M>(*found, path);
                }
            });
        return out;
    }
}

// Boost.JSON writes 0.5 as "5E-1"; numbers are written here in the shortest form that reads back
// the same ("0.5", "1.25"), as pages and people expect. Everything else is Boost.JSON's own output.
inline void Write(std::string& out, const boost::json::value& v) {
    // Objects and arrays are walked here because serialize would format the doubles nested in them
    // itself.
    if (v.is_object()) {
        out += '{';
        bool first = true;
        for (const auto& member : v.get_object()) {
            if (!first) {
                out += ',';
            }
            first = false;
            // Serializing the key adds its quotes and escapes.
            out += boost::json::serialize(member.key());
            out += ':';
            Write(out, member.value());
        }
        out += '}';
    } else if (v.is_array()) {
        out += '[';
        bool first = true;
        for (const auto& e : v.get_array()) {
            if (!first) {
                out += ',';
            }
            first = false;
            Write(out, e);
        }
        // Infinities and NaN go to the last branch, as to_chars would print words that are not
        // JSON.
        out += ']';
    } else if (v.is_double() && std::isfinite(v.get_double())) {
        // The shortest form of a double takes at most 24 characters, so 32 always suffice and the
        // error code needs no test. 3.0 comes out as "3", which the floating-point branch of
        // FromValue reads back.
        char buffer[32];
        auto written = std::to_chars(buffer, buffer + sizeof buffer, v.get_double());
        out.append(buffer, written.ptr);
    } else {
        out += boost::json::serialize(v);
    }
}

// A JSON string of the text, escaped as Boost.JSON escapes it, appended to out in place.
inline void WriteString(std::string& out, std::string_view text) {
    boost::json::serializer writer;
    writer.reset(boost::json::string_view(text.data(), text.size()));
    // The text and its quotes, and more only for what it escapes.
    std::size_t room = text.size() + 2;
    while (!writer.done()) {
        const std::size_t at = out.size();
        out.resize(at + room);
        const auto written = writer.read(out.data() + at, room);
        out.resize(at + written.size());
        room = std::max<std::size_t>(room / 4, 64);
    }
}

// Appends the record's JSON text to out, the same text as Write(out, ToValue(record)), without the
// tree of values in between: a save's text of megabytes is copied once, escaped, into its place.
template <typename T>
void WriteRecord(std::string& out, const T& v) {
    if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, std::string_view>) {
        WriteString(out, v);
    } else if constexpr (IsOptional<T>::value) {
        if (v) {
            WriteRecord(out, *v);
        } else {
            out += "null";
        }
    } else if constexpr (IsVector<T>::value) {
        out += '[';
        bool first = true;
        for (const auto& e : v) {
            if (!first) {
                out += ',';
            }
            first = false;
            WriteRecord(out, e);
        }
        out += ']';
    } else if constexpr (IsDescribed<T>) {
        out += '{';
        bool first = true;
        boost::mp11::mp_for_each<boost::describe::describe_members<T, boost::describe::mod_public>>(
            [&](auto member) {
                if (!first) {
                    out += ',';
                }
                first = false;
                WriteString(out, member.name);
                out += ':';
                WriteRecord(out, v.*member.pointer);
            });
        out += '}';
    } else {
        Write(out, ToValue(v));
    }
}

// Compact JSON text of a record.
template <typename T>
std::string Serialize(const T& record) {
    std::string out;
    WriteRecord(out, record);
    return out;
}

// A record read from JSON text; a JsonError when the text is not JSON or a member has a wrong type.
template <typename T>
T Deserialize(std::string_view text) {
    boost::system::error_code ec;
    boost::json::value v = boost::json::parse(boost::json::string_view(text.data(), text.size()), ec);
    if (ec) {
        throw JsonError("invalid JSON: " + ec.message());
    }
    // The empty path marks the root, so paths begin with the first member's name, without a
    // leading dot.
    return FromValue<T>(v, "");
}

// The string of a record that holds nothing but the named member with a string of no escapes, in
// the form WriteRecord writes it ({"name":"text"}): a view of the text inside the record, where
// Deserialize would build a tree and copy it out (a save runs to megabytes). None for any other
// text, which Deserialize then reads. What it gives is what Deserialize gives: JSON allows no
// control character in a string, and Boost.JSON takes only valid UTF-8.
inline std::optional<std::string_view> PlainStringMember(std::string_view text, std::string_view name) {
    const std::size_t head = name.size() + 5;  // {"name":"
    if (text.size() < head + 2 || text.substr(0, 2) != "{\"" || text.substr(2, name.size()) != name ||
        text.substr(name.size() + 2, 3) != "\":\"" || !text.ends_with("\"}")) {
        return std::nullopt;
    }
    const std::string_view body = text.substr(head, text.size() - head - 2);
    if (std::memchr(body.data(), '"', body.size()) || std::memchr(body.data(), '\\', body.size())) {
        return std::nullopt;
    }
    // A byte below 0x20 sets the high bit of its lane in (word - 0x20...) & ~word.
    constexpr std::uint64_t ONES = 0x0101010101010101ull;
    constexpr std::uint64_t HIGHS = 0x8080808080808080ull;
    std::size_t at = 0;
    for (; at + 8 <= body.size(); at += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, body.data() + at, 8);
        if (((word - ONES * 0x20) & ~word & HIGHS) != 0) {
            return std::nullopt;
        }
    }
    for (; at < body.size(); ++at) {
        if (static_cast<unsigned char>(body[at]) < 0x20) {
            return std::nullopt;
        }
    }
    if (!Utf8::IsValid(body)) {
        return std::nullopt;
    }
    return body;
}

}  // namespace CoinShell::Engine::Json
