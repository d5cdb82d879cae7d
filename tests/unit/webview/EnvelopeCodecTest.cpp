#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/Json.h"
#include "engine/Utf8.h"
#include "webview/EnvelopeCodec.h"

using namespace CoinShell;

namespace {

using Sorvani::MiniGame::Coin::EnvelopeCodec;

using Sorvani::MiniGame::Coin::Game::BytesKeyValuePair;

// Where char is signed, '\xff' is -1; the conversion to an unsigned byte turns it into 255, the
// number the envelope carries.
std::vector<std::uint8_t> Bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

std::string AllBytes() {
    std::string all;
    // The counter is an int because an 8-bit one would wrap from 255 to 0 and never end the loop.
    // The text includes the zero byte, so it must not pass through a C string.
    for (int b = 0; b < 256; ++b) {
        all += static_cast<char>(b);
    }
    return all;
}

std::string AllControlCharacters() {
    std::string all;
    for (int c = 0; c < 0x20; ++c) {
        all += static_cast<char>(c);
    }
    // 0x7f is a control character that JSON does not require to be escaped, so it shows whether
    // both writers agree on leaving or escaping it.
    return all + "\x7f";
}

TEST(EnvelopeCodec, WritesTheCompactFormOfTheExample) {
    EXPECT_EQ(EnvelopeCodec::Encode("OnDeepLink", std::string_view("ab")),
              R"({"key":"OnDeepLink","value":[97,98]})");
    EXPECT_EQ(EnvelopeCodec::Encode("GetSaveData", std::string_view("")),
              R"({"key":"GetSaveData","value":[]})");
}

TEST(EnvelopeCodec, EncodesExactlyAsTheRecordSerializer) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"IapDepositItem", R"({"productId":"coin_100","option":"7"})"},
        {"a\"b\\c/d", "x"},
        {AllControlCharacters(), "\n\r\t"},
        {"キー", "日本語のテキスト、絵文字😀"},
        {"Bytes", AllBytes()},
    };
    for (const auto& [key, value] : cases) {
        SCOPED_TRACE(key);
        BytesKeyValuePair record{key, Bytes(value)};
        // The record serializer's output is the form the codec must match byte for byte.
        EXPECT_EQ(EnvelopeCodec::Encode(record), Engine::Json::Serialize(record));
        // The overload for separate key and text must give the same bytes as the one for a record.
        EXPECT_EQ(EnvelopeCodec::Encode(key, value), Engine::Json::Serialize(record));
    }
}

// A text of every byte value in turn, so that numbers of one, two and three digits alternate.
std::string Varied(size_t size) {
    std::string text(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        // 37 is odd, so i * 37 runs through all 256 values in each block of 256, and i / 256
        // shifts the next block by one. The values 0, 37, 74, 111 already mix one, two and three
        // digits.
        text[i] = static_cast<char>((i * 37 + i / 256) % 256);
    }
    return text;
}

// Appended after a prefix into a buffer reserved with EncodedSize, the text is the serializer's and
// the buffer is the one reserved: the delivery script of a large save is built without a copy.
TEST(EnvelopeCodec, AppendsTheSameTextIntoABufferOfTheExactSize) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"GetSaveData", ""},
        {"GetSaveData", "a"},
        {"GetSaveData", "9"},
        {"GetSaveData", std::string(1, '\xff')},
        {"a\"b\\c", "日本語のテキスト、絵文字😀"},
        {AllControlCharacters(), AllBytes()},
        {"GetSaveData", Varied(1 << 20)},
    };
    const std::string head = "before('";
    const std::string tail = "');";
    for (const auto& [key, value] : cases) {
        SCOPED_TRACE(value.size());
        const std::string serialized = Engine::Json::Serialize(BytesKeyValuePair{key, Bytes(value)});
        EXPECT_EQ(EnvelopeCodec::EncodedSize(key, value), serialized.size());
        std::string out;
        out.reserve(head.size() + EnvelopeCodec::EncodedSize(key, value) + tail.size());
        // Taken after the reservation and before the first append. If the text outgrew its buffer,
        // the string would move and the pointer compared below would differ.
        const char* reserved = out.data();
        out += head;
        EnvelopeCodec::AppendEncoded(out, key, value);
        out += tail;
        EXPECT_EQ(out, head + serialized + tail);
        EXPECT_EQ(out.data(), reserved);
    }
}

// A large value takes no more memory than its bytes, in either direction.
TEST(EnvelopeCodec, ALargeValueTakesOnlyItsOwnSize) {
    const std::string value = Varied(1 << 20);
    const std::string text = EnvelopeCodec::Encode("SetSaveData", value);
    // Equal capacity and size mean that the text was given its exact length and not grown with
    // room to spare.
    EXPECT_EQ(text.capacity(), text.size());
    const auto decoded = EnvelopeCodec::Decode(text);
    EXPECT_EQ(decoded.value, Bytes(value));
    EXPECT_EQ(decoded.value.capacity(), decoded.value.size());
}

TEST(EnvelopeCodec, RoundTripsEveryKindOfText) {
    const std::vector<std::string> values = {
        "",
        "plain",
        "it's \"quoted\"",
        R"(back\slash \\ \n not a break)",
        "line\nbreak\r\nand\ttab",
        "日本語のテキスト",
        "emoji 😀 and Ω",
        AllBytes(),
    };
    for (const auto& value : values) {
        // Value bytes return unchanged, even those that are not UTF-8: the codec deals in bytes,
        // and replacement happens later, when a message becomes text.
        auto decoded = EnvelopeCodec::Decode(EnvelopeCodec::Encode("Key", value));
        EXPECT_EQ(decoded.key, "Key");
        EXPECT_EQ(decoded.value, Bytes(value));
    }
}

// Long values are read many characters at a time: a fault anywhere in one, at every place within a
// block of the reader, is refused as in a short value, and every mix of number lengths reads back.
TEST(EnvelopeCodec, ALongValueIsReadExactlyAtEveryPlace) {
    std::vector<std::string> numbers;
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < 400; ++i) {
        // 7, 42 and 200 in turns, with others between, so that numbers end at every offset.
        const int b = (i * 37 + i / 3) % 256;
        bytes.push_back(static_cast<std::uint8_t>(b));
        numbers.push_back(std::to_string(b));
    }
    auto text = [&](const std::vector<std::string>& items) {
        std::string json = R"({"key":"SetSaveData","value":[)";
        for (size_t i = 0; i < items.size(); ++i) {
            json += (i ? "," : "") + items[i];
        }
        return json + "]}";
    };
    EXPECT_EQ(EnvelopeCodec::Decode(text(numbers)).value, bytes);
    for (const std::string fault : {"01", "00", "256", "999", "1000", "", "1 2", "-1", "0x1", "1]"}) {
        for (size_t at = 0; at < 90; ++at) {
            auto changed = numbers;
            changed[at] = fault;
            SCOPED_TRACE(fault + " at " + std::to_string(at));
            EXPECT_THROW(EnvelopeCodec::Decode(text(changed)), Engine::Json::JsonError);
        }
    }
    // Lengths of one, two and three digits only: the largest of each and zero, everywhere.
    for (const std::string edge : {"0", "9", "10", "99", "100", "199", "249", "250", "255"}) {
        for (size_t at = 0; at < 90; ++at) {
            auto changed = numbers;
            auto expected = bytes;
            changed[at] = edge;
            expected[at] = static_cast<std::uint8_t>(std::stoi(edge));
            SCOPED_TRACE(edge + " at " + std::to_string(at));
            EXPECT_EQ(EnvelopeCodec::Decode(text(changed)).value, expected);
        }
    }
}

struct Accepted {
    std::string json;
    std::string key;
    std::vector<std::uint8_t> value;
};

TEST(EnvelopeCodec, ReadsEveryValidEnvelope) {
    // An absent member and a null one both read as empty, so even {} is an envelope. Order and
    // unknown members do not matter, and 12.0 counts as the byte 12.
    const std::vector<Accepted> cases = {
        {R"({"key":"K","value":[0,9,10,99,100,255]})", "K", {0, 9, 10, 99, 100, 255}},
        {R"({ "key" : "K" , "value" : [ 1 , 2 ] })", "K", {1, 2}},
        {R"({"value":[3],"key":"K"})", "K", {3}},
        {R"({"key":"\u004B\"\\","value":[]})", "K\"\\", {}},
        {R"({"key":"K"})", "K", {}},
        {R"({"key":"K","value":null})", "K", {}},
        {R"({"value":[65]})", "", {65}},
        {R"({"key":null,"value":[65]})", "", {65}},
        {R"({"key":"K","value":[7],"extra":{"a":1}})", "K", {7}},
        {R"({"key":"K","value":[12.0]})", "K", {12}},
        {"{}", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        auto decoded = EnvelopeCodec::Decode(c.json);
        EXPECT_EQ(decoded.key, c.key);
        EXPECT_EQ(decoded.value, c.value);
    }
}

TEST(EnvelopeCodec, RefusesWhatIsNotAnEnvelope) {
    // Covers broken JSON, such as [01], the trailing comma and the missing end, as well as valid
    // JSON of the wrong shape or range. Both kinds must throw the same type, so a caller needs one
    // handler.
    const std::vector<std::string> cases = {
        "",
        "ua=Mozilla/5.0",
        "[1,2]",
        R"({"key":"K","value":[256]})",
        R"({"key":"K","value":[1000]})",
        R"({"key":"K","value":[-1]})",
        R"({"key":"K","value":[1.5]})",
        R"({"key":"K","value":["1"]})",
        R"({"key":"K","value":[01]})",
        R"({"key":"K","value":"ab"})",
        R"({"key":7,"value":[]})",
        R"({"key":"K","value":[1,]})",
        R"({"key":"K","value":[1,2)",
        R"({"key":"K","value":[1]}x)",
        "{\"key\":\"K\xff\",\"value\":[]}",
    };
    for (const auto& json : cases) {
        SCOPED_TRACE(json);
        EXPECT_THROW(EnvelopeCodec::Decode(json), Engine::Json::JsonError);
    }
}

// Every reader of the compact form against the exact one: the same bytes, or a refusal by both.
using Reader = EnvelopeCodec::Reader;

std::optional<std::pair<std::string, std::vector<std::uint8_t>>> ReadWith(const std::string& json,
                                                                          Reader reader) {
    try {
        auto decoded = EnvelopeCodec::DecodeWith(json, reader);
        return std::pair(decoded.key, decoded.value);
    } catch (const Engine::Json::JsonError&) {
        return std::nullopt;
    }
}

void ExpectReadersAgree(const std::string& json) {
    const auto exact = ReadWith(json, Reader::Exact);
    for (Reader reader : {Reader::Avx512, Reader::Avx2, Reader::Sse2}) {
        if (!EnvelopeCodec::Runs(reader)) {
            continue;
        }
        const auto read = ReadWith(json, reader);
        if (read != exact) {
            ADD_FAILURE() << "reader " << static_cast<int>(reader) << " differs on " << json.substr(0, 200)
                          << (json.size() > 200 ? "..." : "") << " (" << json.size() << " characters)";
            return;
        }
    }
}

std::string Compact(const std::vector<std::string>& numbers, std::string_view key = "SetSaveData") {
    std::string json = R"({"key":")" + std::string(key) + R"(","value":[)";
    for (size_t i = 0; i < numbers.size(); ++i) {
        json += (i ? "," : "") + numbers[i];
    }
    return json + "]}";
}

TEST(EnvelopeCodec, TheBlockReadersAgreeWithTheExactReaderAtEveryPlace) {
    if (!EnvelopeCodec::Runs(Reader::Avx512) && !EnvelopeCodec::Runs(Reader::Avx2) &&
        !EnvelopeCodec::Runs(Reader::Sse2)) {
        GTEST_SKIP() << "this machine runs no block reader";
    }
    std::vector<std::string> numbers;
    numbers.reserve(200);
    for (int i = 0; i < 200; ++i) {
        numbers.push_back(std::to_string((i * 37 + i / 3) % 256));
    }
    const std::string base = Compact(numbers);
    const size_t valueStart = base.find('[') + 1;
    ExpectReadersAgree(base);
    // Every byte value in place of each character of the first blocks, before and after the
    // character, and the text cut after it: a fault at every place relative to a block's edges.
    for (size_t at = valueStart; at < valueStart + 140; ++at) {
        for (int b = 0; b < 256; ++b) {
            std::string changed = base;
            changed[at] = static_cast<char>(b);
            ExpectReadersAgree(changed);
        }
        for (const char inserted : {',', '0', '5', ' ', ']'}) {
            std::string changed = base;
            changed.insert(changed.begin() + static_cast<std::ptrdiff_t>(at), inserted);
            ExpectReadersAgree(changed);
        }
        std::string removed = base;
        removed.erase(at, 1);
        ExpectReadersAgree(removed);
        ExpectReadersAgree(base.substr(0, at));
    }
    // Cut at every place of the end, where the last blocks and the exact reader meet.
    for (size_t cut = base.size() - 140; cut <= base.size(); ++cut) {
        ExpectReadersAgree(base.substr(0, cut));
    }
    // Keys the compact reader leaves to the generic parser: escapes, control characters, bad UTF-8.
    for (const std::string key :
         {"a\\\"b", "\\u00e9", "\\ud83d\\ude00", "\\ud83d", "\xe6\x97", "\xff", "\t"}) {
        ExpectReadersAgree(Compact(numbers, key));
    }
}

// Random values with faults among the numbers, from a fixed seed so that a failure repeats.
TEST(EnvelopeCodec, TheBlockReadersAgreeWithTheExactReaderOnRandomValues) {
    if (!EnvelopeCodec::Runs(Reader::Avx512) && !EnvelopeCodec::Runs(Reader::Avx2) &&
        !EnvelopeCodec::Runs(Reader::Sse2)) {
        GTEST_SKIP() << "this machine runs no block reader";
    }
    std::mt19937 random(20270104);
    const std::vector<std::string> faults = {"256", "300", "01",  "00",  "1000", "",
                                             " 7",  "-1",  "1e2", "2.0", "999"};
    size_t refused = 0;
    for (int round = 0; round < 3000; ++round) {
        const size_t count = random() % 400;
        std::vector<std::string> numbers;
        for (size_t i = 0; i < count; ++i) {
            // Mostly one length at a time, so that blocks of only short or only long numbers occur.
            const unsigned kind = random() % 4;
            const unsigned b = kind == 0   ? random() % 10
                               : kind == 1 ? 10 + random() % 90
                               : kind == 2 ? 100 + random() % 156
                                           : random() % 256;
            numbers.push_back(std::to_string(b));
        }
        if (count != 0 && random() % 2 == 0) {
            numbers[random() % count] = faults[random() % faults.size()];
        }
        std::string json = Compact(numbers);
        if (random() % 8 == 0) {
            json.resize(random() % (json.size() + 1));
        }
        ExpectReadersAgree(json);
        refused += ReadWith(json, Reader::Exact) ? 0 : 1;
    }
    // Both kinds of outcome were compared.
    EXPECT_GT(refused, 500u);
    EXPECT_LT(refused, 2500u);
}

}  // namespace
