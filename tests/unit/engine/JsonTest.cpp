/*
 * Pins down the JSON text that Serialize produces and the text that Deserialize accepts, for
 * structs described with Boost.Describe. Output is compared with literal text and with the text
 * written from a value tree. Reading starts from a record's default values, fills in the members
 * present, and throws JsonError for a wrong type, a number out of range or malformed text.
 * PlainStringMember reads one exact shape of text in place, and its result is held against that of
 * Deserialize.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "engine/Json.h"

using namespace CoinShell;

namespace {

using Engine::Json::Deserialize;
using Engine::Json::JsonError;
using Engine::Json::Serialize;

struct Inner {
    std::string name = "n";
    int count = 3;
};
// Boost.Describe exposes just the members listed here, so a new member must be added to the list
// as well before the JSON code can see it.
BOOST_DESCRIBE_STRUCT(Inner, (), (name, count))

// Members deliberately not in alphabetical order: the output follows the declaration.
struct Record {
    std::string zeta = "z";
    int alpha = 1;
    bool flag = false;
    double ratio = 0.5;
    std::optional<std::string> note;
    std::vector<std::uint8_t> bytes;
    Inner inner;
    std::vector<Inner> items;
    std::int64_t big = 0;
};
BOOST_DESCRIBE_STRUCT(Record, (), (zeta, alpha, flag, ratio, note, bytes, inner, items, big))

class Outer {
public:
    struct Nested {
        int value = 0;
        // The in-class form takes the base classes, then the public, protected and private
        // members, as four separate lists.
        BOOST_DESCRIBE_CLASS(Nested, (), (value), (), ())
    };
    Nested nested;
    std::string tracker_name;  // NOLINT(readability-identifier-naming): a member the page reads by this name.
    BOOST_DESCRIBE_CLASS(Outer, (), (nested, tracker_name), (), ())
};

TEST(Json, WritesCompactMembersInDeclarationOrder) {
    Record r;
    r.zeta = "a\"b";
    r.alpha = -7;
    r.flag = true;
    r.ratio = 1.25;
    r.note = "hi";
    r.bytes = {0, 127, 255};
    r.items = {Inner{"x", 1}};
    // This is 2^53 + 1, which a double cannot hold; the exact digits in the output show that
    // 64-bit integers do not pass through one.
    r.big = 9007199254740993;
    EXPECT_EQ(Serialize(r),
              R"({"zeta":"a\"b","alpha":-7,"flag":true,"ratio":1.25,"note":"hi","bytes":[0,127,255],)"
              R"("inner":{"name":"n","count":3},"items":[{"name":"x","count":1}],"big":9007199254740993})");
    // An empty optional is written as null and an empty vector as [], so no member is left out of
    // the text.
    EXPECT_EQ(Serialize(Record{}), R"({"zeta":"z","alpha":1,"flag":false,"ratio":0.5,"note":null,"bytes":[],)"
                                   R"("inner":{"name":"n","count":3},"items":[],"big":0})");
}

// Serialize writes straight into its text; what it writes must be what Boost.JSON writes for the
// same record's value tree, escapes included, for texts short and long (past the first chunk of an
// escaped text, which is sized for a text with nothing to escape), and for numbers it cannot write
// in the short form.
TEST(Json, WritesWhatTheValueTreeWrites) {
    std::string mixed;
    for (int c = 0; c < 256; ++c) {
        // Takes in each byte value once, so control characters and bytes that are not valid UTF-8
        // are compared too.
        mixed += static_cast<char>(c);
    }
    mixed += "\xe3\x81\x82\"\\/\u2028";
    const std::vector<std::string> texts = {"",
                                            "plain",
                                            mixed,
                                            std::string(70000, '"'),
                                            std::string(1 << 20, 'a') + "\n",
                                            std::string(5000, '\x01')};
    for (const auto& text : texts) {
        Record r;
        r.zeta = text;
        r.note = text;
        r.items = {Inner{text, 2}, Inner{}};
        // Texts of odd length get infinity and those of even length negative zero: "plain" has 5
        // bytes and gives infinity, the 70000 quotes give -0.0.
        r.ratio = text.size() % 2 ? std::numeric_limits<double>::infinity() : -0.0;
        std::string tree;
        Engine::Json::Write(tree, Engine::Json::ToValue(r));
        EXPECT_EQ(Serialize(r), tree) << "a text of " << text.size() << " bytes";
    }
}

TEST(Json, RoundTripsEveryMemberKind) {
    Record r;
    r.zeta = "\xE3\x81\x82 text";
    r.alpha = 2147483647;
    // An empty string must come back as a present, empty value and not as the null that an unset
    // optional is written as.
    r.note = "";
    r.bytes = {1, 2, 3};
    r.inner = {"in", -1};
    r.items = {{"a", 1}, {"b", 2}};
    r.big = -9007199254740993;
    auto back = Deserialize<Record>(Serialize(r));
    EXPECT_EQ(back.zeta, r.zeta);
    EXPECT_EQ(back.alpha, r.alpha);
    EXPECT_EQ(back.note, std::optional<std::string>(""));
    EXPECT_EQ(back.bytes, r.bytes);
    EXPECT_EQ(back.inner.name, "in");
    EXPECT_EQ(back.items.size(), 2u);
    EXPECT_EQ(back.items[1].name, "b");
    EXPECT_EQ(back.big, r.big);
}

TEST(Json, MissingMembersKeepDefaultsAndExtraMembersAreIgnored) {
    // The inner object is merged in the same way as the outer one: count becomes 9 from the text,
    // while name, which the text lacks, stays "n".
    auto r = Deserialize<Record>(R"({"alpha":5,"unknown":{"deep":[1,2]},"inner":{"count":9,"more":true}})");
    EXPECT_EQ(r.alpha, 5);
    EXPECT_EQ(r.zeta, "z");
    EXPECT_FALSE(r.note.has_value());
    EXPECT_EQ(r.inner.name, "n");
    EXPECT_EQ(r.inner.count, 9);
    auto empty = Deserialize<Record>("{}");
    EXPECT_EQ(empty.alpha, 1);
    EXPECT_EQ(Deserialize<Record>(R"({"note":null})").note, std::nullopt);
}

TEST(Json, NumbersUseTheirShortestRoundTripForm) {
    // The list includes 5e-324, the smallest positive double, and -2.0, which is written without a
    // decimal point and must still read back as a double.
    const std::pair<double, const char*> cases[] = {
        {0.1, "0.1"},      {1.5, "1.5"}, {-2.0, "-2"}, {1e21, "1e+21"}, {123456.789, "123456.789"},
        {5e-324, "5e-324"}};
    for (const auto& [value, text] : cases) {
        Record r;
        r.ratio = value;
        auto json = Serialize(r);
        // The comma that ends the searched text makes the whole number match. Without it, "0.1"
        // would also be found at the start of "0.10000000000000001".
        EXPECT_NE(json.find(std::string("\"ratio\":") + text + ","), std::string::npos) << json;
        EXPECT_EQ(Deserialize<Record>(json).ratio, value) << json;
    }
}

TEST(Json, NestedClassRecordsAndSnakeCaseMembers) {
    Outer o;
    o.nested.value = 4;
    o.tracker_name = "t";
    EXPECT_EQ(Serialize(o), R"({"nested":{"value":4},"tracker_name":"t"})");
    EXPECT_EQ(Deserialize<Outer>(R"({"tracker_name":"u","nested":{"value":8}})").nested.value, 8);
}

struct ReadCase {
    const char* json = nullptr;
    std::optional<int> alpha;  // none: the read must fail
};

TEST(Json, IntegersAcceptIntegralNumbersOnly) {
    // The value decides, not the spelling: 12.0 and 1.2e1 are integral and give 12, while 12.5 is
    // refused. The range is that of a 32-bit int, so -2147483648 is read, but 2147483648 and
    // -2147483649, each one step outside, throw instead of wrapping.
    const ReadCase cases[] = {
        {R"({"alpha":12})", 12},
        {R"({"alpha":12.0})", 12},
        {R"({"alpha":-12e0})", -12},
        {R"({"alpha":1.2e1})", 12},
        {R"({"alpha":12.5})", std::nullopt},
        {R"({"alpha":"12"})", std::nullopt},
        {R"({"alpha":true})", std::nullopt},
        {R"({"alpha":null})", std::nullopt},
        {R"({"alpha":2147483648})", std::nullopt},
        {R"({"alpha":-2147483649})", std::nullopt},
        {R"({"alpha":-2147483648})", -2147483648},
    };
    for (const auto& c : cases) {
        if (c.alpha) {
            EXPECT_EQ(Deserialize<Record>(c.json).alpha, *c.alpha) << c.json;
        } else {
            EXPECT_THROW(Deserialize<Record>(c.json), JsonError) << c.json;
        }
    }
}

TEST(Json, WrongTypesAndBadTextAreErrors) {
    // The cases run from members of the wrong type, through byte values outside 0 to 255 and roots
    // that are not objects, to text that is cut off, followed by more text, or empty. One wrong
    // member deep inside an array fails the whole read; no partly filled record is returned.
    const char* bad[] = {
        R"({"zeta":1})",
        R"({"flag":"true"})",
        R"({"ratio":"0.5"})",
        R"({"note":3})",
        R"({"bytes":[1,256]})",
        R"({"bytes":[-1]})",
        R"({"bytes":"AQID"})",
        R"({"inner":[]})",
        R"({"items":[{"count":"x"}]})",
        R"([1,2])",
        R"("text")",
        R"({"alpha":1)",
        R"({"alpha":1} trailing)",
        "",
    };
    for (const char* json : bad) {
        EXPECT_THROW(Deserialize<Record>(json), JsonError) << json;
    }
}

TEST(Json, ErrorNamesThePathOfTheWrongMember) {
    try {
        Deserialize<Record>(R"({"items":[{"count":"x"}]})");
        // Reached only when nothing was thrown; without it the test would pass without having
        // checked any message.
        FAIL() << "no error";
    } catch (const JsonError& e) {
        // The path joins member names with dots and marks an array with [] but no index, so the
        // message does not tell which item was wrong.
        EXPECT_STREQ(e.what(), "JSON value at 'items[].count' is not an integer");
    }
}

// Shaped like the stored save record.
struct Saved {
    std::optional<std::string> json;
};
BOOST_DESCRIBE_STRUCT(Saved, (), (json))

// What the in-place reader gives is what Deserialize gives, and it gives nothing for any text
// outside the plain form, which Deserialize then reads or refuses.
TEST(Json, PlainStringMemberReadsOnlyWhatDeserializeReadsAlike) {
    // Puts the tab and the 0x1F below forty bytes into the value, so a check of just its first
    // bytes would miss them.
    const std::string longText(40, 'x');
    struct Case {
        std::string text;
        bool plain;
    };
    // The plain form is the opening brace, the named key, one string and the closing brace, with
    // no white space or second member. Escapes and bytes below 0x20 rule it out, but 0x7F is
    // allowed. The string must also be valid UTF-8: C3 alone is cut short, C0 AF is an overlong
    // form, ED A0 80 encodes a surrogate, and F4 90 80 80 lies past U+10FFFF.
    const Case cases[] = {
        {R"({"json":"abc"})", true},
        {R"({"json":""})", true},
        {"{\"json\":\"caf\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x8E\xB2 \x7F\"}", true},
        {R"({"json":")" + longText + R"("})", true},
        {R"({"json":"a\"b"})", false},
        {R"({"json":"a\u0041"})", false},
        {R"({"json":"a\\"})", false},
        {"{\"json\":\"" + longText + "\t" + longText + "\"}", false},
        {"{\"json\":\"" + longText + "\x1F\"}", false},
        {"{\"json\":\"\xC3\"}", false},
        {"{\"json\":\"\xC0\xAF\"}", false},
        {"{\"json\":\"\xED\xA0\x80\"}", false},
        {"{\"json\":\"\xF4\x90\x80\x80\"}", false},
        {R"({"json":null})", false},
        {R"({ "json":"a"})", false},
        {R"({"json": "a"})", false},
        {R"({"json":"a","other":"b"})", false},
        {R"({"jsonx":"a"})", false},
        {R"({"json":"a"} )", false},
        {R"({"json":"a"}x)", false},
        {R"({"json":"a})", false},
        {R"({"json":"})", false},
        {"", false},
    };
    for (const Case& c : cases) {
        // The view points into c.text, so it can be used only as long as that string lives
        // unchanged.
        const std::optional<std::string_view> view = Engine::Json::PlainStringMember(c.text, "json");
        EXPECT_EQ(view.has_value(), c.plain) << c.text;
        if (view) {
            std::optional<std::string> read;
            ASSERT_NO_THROW(read = Deserialize<Saved>(c.text).json) << c.text;
            EXPECT_EQ(read, std::string(*view)) << c.text;
            // A view into the text itself, not a copy.
            EXPECT_GE(view->data(), c.text.data());
            EXPECT_LE(view->data() + view->size(), c.text.data() + c.text.size());
        }
    }
}

}  // namespace
