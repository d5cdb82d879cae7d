// Hostile and broken texts from the page, delivered through the sim web view: each is read as the
// envelope's shape allows or refused with one exception line, and none crashes or hangs.
#include <gtest/gtest.h>

#include <algorithm>
#include <boost/json.hpp>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/Json.h"
#include "engine/Log.h"
#include "engine/Utf8.h"
#include "purchasing/GachaPurchaseProductInfo.h"
#include "purchasing/ProductIdList.h"
#include "support/JsonTestSuite.h"
#include "support/RecordingOverlay.h"
#include "unit/webview/WebViewFixture.h"
#include "webview/EnvelopeCodec.h"

using namespace CoinShell;

namespace {

using Platform::LogLevel;
using Sorvani::MiniGame::Coin::EnvelopeCodec;
using Sorvani::MiniGame::Coin::GachaPurchaseProductInfo;
using Sorvani::MiniGame::Coin::ProductIdList;
using Message = std::pair<std::string, std::string>;

// A JSON number that the envelope's byte array or a 32-bit record member takes: an integer, or a
// double with no fraction, within the range.
std::optional<std::int64_t> IntegerIn(const boost::json::value& v, std::int64_t low, std::int64_t high) {
    // One wide type holds all three number kinds, so a single range check serves them and an
    // unsigned value above the signed 64-bit range is compared without wrapping.
    long double n = 0;
    if (v.is_int64()) {
        n = static_cast<long double>(v.get_int64());
    } else if (v.is_uint64()) {
        n = static_cast<long double>(v.get_uint64());
    } else if (v.is_double() && std::trunc(v.get_double()) == v.get_double()) {
        // 97.0 and 9.8e1 equal their truncation and count as 97 and 98, while 97.5 does not. An
        // infinity also passes here and is stopped by the range check.
        n = v.get_double();
    } else {
        return std::nullopt;
    }
    if (n < static_cast<long double>(low) || n > static_cast<long double>(high)) {
        return std::nullopt;
    }
    // The cast comes after the range check, since converting a floating-point value that the
    // target cannot hold is undefined.
    return static_cast<std::int64_t>(n);
}

// Parses without throwing on bad syntax: a parse error, or valid text whose top level is not an
// object, gives no result. The parser's default options apply, so text nested deeper than 32
// levels counts as an error too.
std::optional<boost::json::object> ParseObject(const std::string& text) {
    boost::system::error_code ec;
    auto v = boost::json::parse(text, ec);
    if (ec || !v.is_object()) {
        return std::nullopt;
    }
    return v.get_object();
}

// What the page bridge must raise for a text, read independently of the codec: an object whose
// "key" is absent, null or a string and whose "value" is absent, null or an array of bytes.
std::optional<Message> ExpectedMessage(const std::string& text) {
    auto object = ParseObject(text);
    if (!object) {
        return std::nullopt;
    }
    Message message;
    // An absent key and a null key are treated alike: the message keeps its empty string.
    if (const auto* key = object->if_contains("key"); key && !key->is_null()) {
        if (!key->is_string()) {
            return std::nullopt;
        }
        message.first = std::string(key->get_string());
    }
    if (const auto* value = object->if_contains("value"); value && !value->is_null()) {
        if (!value->is_array()) {
            return std::nullopt;
        }
        std::vector<std::uint8_t> bytes;
        for (const auto& item : value->get_array()) {
            // The first item that is not a whole number from 0 to 255 voids the whole message; no
            // shorter value is made from the items before it.
            auto byte = IntegerIn(item, 0, 255);
            if (!byte) {
                return std::nullopt;
            }
            bytes.push_back(static_cast<std::uint8_t>(*byte));
        }
        // The bytes need not be valid UTF-8: [255,254,97] becomes two replacement characters
        // followed by "a".
        message.second = Engine::Utf8::Sanitize(bytes);
    }
    return message;
}

// The purchase request the text must read as: an object whose members, when present, have their
// types; absent members keep their defaults and other members are ignored.
std::optional<GachaPurchaseProductInfo> ExpectedPurchase(const std::string& text) {
    auto object = ParseObject(text);
    if (!object) {
        return std::nullopt;
    }
    GachaPurchaseProductInfo info;
    // Null does not stand for an absent member here, unlike in the envelope: {"productId":null} is
    // refused, {} is not.
    if (const auto* id = object->if_contains("productId")) {
        if (!id->is_string()) {
            return std::nullopt;
        }
        info.productId = std::string(id->get_string());
    }
    if (const auto* gacha = object->if_contains("gachaId")) {
        // The full signed 32-bit range is accepted, so 2147483647 reads and 2147483648 does not.
        auto n = IntegerIn(*gacha, std::numeric_limits<std::int32_t>::min(),
                           std::numeric_limits<std::int32_t>::max());
        if (!n) {
            return std::nullopt;
        }
        info.gachaId = static_cast<std::int32_t>(*n);
    }
    return info;
}

// Works out which id list the text must read as. Without "productIds" the list is empty; a null or
// other non-array member, or one item that is not a string, gives no list at all, so good ids
// before a bad one are not kept.
std::optional<ProductIdList> ExpectedIdList(const std::string& text) {
    auto object = ParseObject(text);
    if (!object) {
        return std::nullopt;
    }
    ProductIdList list;
    if (const auto* ids = object->if_contains("productIds")) {
        if (!ids->is_array()) {
            return std::nullopt;
        }
        for (const auto& id : ids->get_array()) {
            if (!id.is_string()) {
                return std::nullopt;
            }
            list.productIds.emplace_back(id.get_string());
        }
    }
    return list;
}

// Starts a page in the sim web view and listens to the client's messages. A test calls Deliver
// with one text and then compares what the listener stored with the exception lines in the log and
// the errors in the overlay; each delivery replaces the results of the one before.
struct BadInputFixture : WebViewTest::Fixture {
    TestSupport::RecordingOverlay& overlay = TestSupport::AddOverlay(sim.runtime());
    Backends::Sim::SimWebView* view = nullptr;
    std::vector<Message> received;
    // What a listener that reads the purchase records, as the host client does, made of the values.
    std::vector<GachaPurchaseProductInfo> purchases;
    std::vector<ProductIdList> idLists;

    void SetUp() override {
        client.onMessage.Subscribe([this](const std::string& key, const std::string& value) {
            // Stored before any record is read, so the message is still seen when Deserialize
            // fails; in that case nothing is added to the record lists.
            received.emplace_back(key, value);
            if (key == "IapPurchaseProduct") {
                purchases.push_back(Engine::Json::Deserialize<GachaPurchaseProductInfo>(value));
            } else if (key == "IapInitialize") {
                idLists.push_back(Engine::Json::Deserialize<ProductIdList>(value));
            }
        });
        view = Start("https://game.example/index.html");
    }

    // Delivers one page text on a clean slate; the page-message line must be there.
    void Deliver(const std::string& text) {
        sim.log.Clear();
        received.clear();
        purchases.clear();
        idLists.clear();
        overlay.errors.clear();
        view->DeliverMessage(text);
        EXPECT_EQ(sim.log.Count(Engine::Log::AsWritten("CallFromJS[" + text + "]")), 1u);
    }

    size_t Exceptions() const { return sim.log.CountLevel(LogLevel::Exception); }

    // Refused: one exception line, the overlay told, nothing raised or read.
    void ExpectRefused() {
        EXPECT_EQ(Exceptions(), 1u);
        EXPECT_EQ(overlay.errors.size(), 1u);
        // The listener fills this list before it reads a record, so an empty list also means that
        // no record was read.
        EXPECT_TRUE(received.empty());
    }

    std::string LastException() const {
        const auto& entries = sim.log.Entries();
        // Searching backwards finds the newest entry of that level. With none the result is an
        // empty string, so a comparison with an expected line fails instead of reading past the
        // end.
        auto last = std::find_if(entries.rbegin(), entries.rend(),
                                 [](const auto& entry) { return entry.level == LogLevel::Exception; });
        return last == entries.rend() ? "" : last->text;
    }
};

// Each file as a whole page message: read as its shape allows, or refused.
void ExpectPageMessagesReadOrRefused(BadInputFixture& t, const std::vector<TestSupport::JsonSuiteFile>& files,
                                     size_t minimumRead) {
    // Counts the files read as envelopes, so that a corpus for which ExpectedMessage never gives a
    // message cannot pass unnoticed.
    size_t read = 0;
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        t.Deliver(file.text);
        if (file.verdict() == 'n') {
            t.ExpectRefused();
            continue;
        }
        if (file.verdict() == 'i') {
            // Either outcome is allowed for an 'i' file, but exactly one of them: a raised message
            // or an exception line.
            EXPECT_EQ(t.received.size() + t.Exceptions(), 1u);
            continue;
        }
        // For the remaining files the shape decides: valid JSON such as a bare array gives no
        // expected message and has to be refused.
        if (auto expected = ExpectedMessage(file.text)) {
            EXPECT_EQ(t.received, std::vector<Message>{*expected});
            EXPECT_EQ(t.Exceptions(), 0u);
            ++read;
        } else {
            t.ExpectRefused();
        }
    }
    // Each corpus holds objects that read as envelopes.
    EXPECT_GE(read, minimumRead);
}

// Each file as the value of a purchase and of a catalogue request: read as the record, or refused.
void ExpectRecordValuesReadOrRefused(BadInputFixture& t,
                                     const std::vector<TestSupport::JsonSuiteFile>& files) {
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        // The value crosses the envelope as bytes and is sanitised when decoded, so the
        // expectation is built from the sanitised text and not from the raw file.
        std::string value = Engine::Utf8::Sanitize(file.text);

        t.Deliver(EnvelopeCodec::Encode("IapPurchaseProduct", std::string_view(file.text)));
        // The envelope is well formed whatever the file holds, so the message is raised even when
        // its record is then refused.
        ASSERT_EQ(t.received, (std::vector<Message>{{"IapPurchaseProduct", value}}));
        auto purchase = file.verdict() == 'n' ? std::nullopt : ExpectedPurchase(value);
        if (file.verdict() == 'i') {
            EXPECT_EQ(t.purchases.size() + t.Exceptions(), 1u);
        } else if (purchase) {
            ASSERT_EQ(t.purchases.size(), 1u);
            EXPECT_EQ(t.purchases[0].productId, purchase->productId);
            EXPECT_EQ(t.purchases[0].gachaId, purchase->gachaId);
            EXPECT_EQ(t.Exceptions(), 0u);
        } else {
            EXPECT_TRUE(t.purchases.empty());
            EXPECT_EQ(t.Exceptions(), 1u);
        }

        // The same file now goes through the other record type. Deliver clears the log first, so
        // an exception line from the purchase is not counted again.
        t.Deliver(EnvelopeCodec::Encode("IapInitialize", std::string_view(file.text)));
        auto list = file.verdict() == 'n' ? std::nullopt : ExpectedIdList(value);
        if (file.verdict() == 'i') {
            EXPECT_EQ(t.idLists.size() + t.Exceptions(), 1u);
        } else if (list) {
            ASSERT_EQ(t.idLists.size(), 1u);
            EXPECT_EQ(t.idLists[0].productIds, list->productIds);
            EXPECT_EQ(t.Exceptions(), 0u);
        } else {
            EXPECT_TRUE(t.idLists.empty());
            EXPECT_EQ(t.Exceptions(), 1u);
        }
    }
}

TEST_F(BadInputFixture, EverySuiteFileAsAPageMessageIsReadAsItsShapeAllowsOrRefused) {
    auto files = TestSupport::LoadJsonParsingSuite();
    // Skips only when no data folder is set. A folder that is set but yields no files goes on to
    // the ASSERT and fails, so a wrong path shows up.
    if (files.empty() && !TestSupport::TestDataFolderIsSet()) {
        GTEST_SKIP() << TestSupport::JSON_SUITE_MISSING;
    }
    ASSERT_GT(files.size(), 300u) << "JSON parsing suite not found under " << TestSupport::TestDataFolder();
    // The objects among the accepted files read as envelopes with an empty key and value.
    ExpectPageMessagesReadOrRefused(*this, files, 10);
}

TEST_F(BadInputFixture, EverySuiteFileAsARecordValueIsReadAsTheRecordOrRefused) {
    auto files = TestSupport::LoadJsonParsingSuite();
    if (files.empty() && !TestSupport::TestDataFolderIsSet()) {
        GTEST_SKIP() << TestSupport::JSON_SUITE_MISSING;
    }
    ASSERT_GT(files.size(), 300u) << "JSON parsing suite not found under " << TestSupport::TestDataFolder();
    ExpectRecordValuesReadOrRefused(*this, files);
}

TEST_F(BadInputFixture, EveryOwnCorpusFileAsAPageMessageIsReadAsItsShapeAllowsOrRefused) {
    auto files = TestSupport::LoadOwnBadJsonCorpus();
    // There is no skip for this corpus: fewer than 51 files is a failure.
    ASSERT_GT(files.size(), 50u);
    ExpectPageMessagesReadOrRefused(*this, files, 5);
}

TEST_F(BadInputFixture, EveryOwnCorpusFileAsARecordValueIsReadAsTheRecordOrRefused) {
    auto files = TestSupport::LoadOwnBadJsonCorpus();
    ASSERT_GT(files.size(), 50u);
    ExpectRecordValuesReadOrRefused(*this, files);
}

TEST_F(BadInputFixture, MalformedEnvelopes) {
    struct Case {
        const char* what;
        std::string text;
        std::optional<Message> read;  // none: refused
    };
    // Seventy levels are more than the 64 an envelope may have, so both cases built from this are
    // refused.
    const std::string deep = std::string(70, '[') + std::string(70, ']');
    // A case without a message must be refused. Bytes are tried just outside both ends, with -1
    // and 256, and as whole doubles: 97.0 and 9.8e1 read as "ab". Broken UTF-8 is judged by its
    // place: in the key it refuses the envelope, while in the value each bad byte turns into one
    // replacement character and the message is still raised.
    const std::vector<Case> cases = {
        {"empty text", "", std::nullopt},
        {"truncated in the value", R"({"key":"GameStatus","value":[85,115)", std::nullopt},
        {"truncated in a member name", R"({"key":"GameStatus","val)", std::nullopt},
        {"truncated in the key", R"({"key":"Game)", std::nullopt},
        {"an open brace", "{", std::nullopt},
        {"trailing text", R"({"key":"K","value":[]}x)", std::nullopt},
        {"two envelopes", R"({"key":"K","value":[]}{"key":"K","value":[]})", std::nullopt},
        {"a number key", R"({"key":5,"value":[]})", std::nullopt},
        {"an array key", R"({"key":["K"],"value":[]})", std::nullopt},
        {"a string value", R"({"key":"K","value":"abc"})", std::nullopt},
        {"an object value", R"({"key":"K","value":{"0":97}})", std::nullopt},
        {"a boolean value", R"({"key":"K","value":true})", std::nullopt},
        {"strings in the value", R"({"key":"K","value":["a"]})", std::nullopt},
        {"null in the value", R"({"key":"K","value":[97,null]})", std::nullopt},
        {"an array envelope", R"([{"key":"K","value":[]}])", std::nullopt},
        {"a string envelope", R"("{\"key\":\"K\"}")", std::nullopt},
        {"256", R"({"key":"K","value":[97,256]})", std::nullopt},
        {"-1", R"({"key":"K","value":[-1]})", std::nullopt},
        {"a fraction", R"({"key":"K","value":[97.5]})", std::nullopt},
        {"a number past 64 bits", R"({"key":"K","value":[18446744073709551616]})", std::nullopt},
        {"an exponent past doubles", R"({"key":"K","value":[1e400]})", std::nullopt},
        {"a leading zero", R"({"key":"K","value":[097]})", std::nullopt},
        {"a leading plus", R"({"key":"K","value":[+97]})", std::nullopt},
        {"a nested array in the value", R"({"key":"K","value":[[97]]})", std::nullopt},
        {"deep nesting in the value", R"({"key":"K","value":)" + deep + "}", std::nullopt},
        {"deep nesting outside", deep, std::nullopt},
        {"a control character in the key", "{\"key\":\"K\x01\",\"value\":[]}", std::nullopt},
        {"invalid UTF-8 in the key", "{\"key\":\"K\xff\",\"value\":[]}", std::nullopt},
        {"a lone surrogate escape in the key", R"({"key":"\ud800","value":[]})", std::nullopt},
        {"integral doubles are bytes", R"({"key":"K","value":[97.0,9.8e1]})", Message{"K", "ab"}},
        {"white space and reordered members", " {\n\"value\" : [ 97 ] ,\t\"key\" : \"K\" } ",
         Message{"K", "a"}},
        {"unknown members are ignored", R"({"key":"K","value":[97],"extra":{"deep":[[1,2],{"a":null}]}})",
         Message{"K", "a"}},
        {"an escaped key", R"({"key":"\u0047ame\"\n","value":[]})", Message{"Game\"\n", ""}},
        {"a value of invalid UTF-8", R"({"key":"K","value":[255,254,97]})",
         Message{"K",
                 "\xEF\xBF\xBD\xEF\xBF\xBD"
                 "a"}},
        {"a long key", R"({"key":")" + std::string(100000, 'k') + R"(","value":[]})",
         Message{std::string(100000, 'k'), ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Deliver(c.text);
        if (c.read) {
            EXPECT_EQ(received, std::vector<Message>{*c.read});
            EXPECT_EQ(Exceptions(), 0u);
        } else {
            ExpectRefused();
        }
    }
}

TEST_F(BadInputFixture, NestingPastTheLimitIsRefusedWithItsOwnLine) {
    const std::string refused = "Envelope refused: nested deeper than 64 levels";
    // The first depth is one past the limit; the second is far beyond it, where a recursive reader
    // without a limit could run out of stack.
    for (size_t depth : {size_t{65}, size_t{100000}}) {
        SCOPED_TRACE(depth);
        // The envelope's object is the first level, so depth - 1 nested arrays make up the rest:
        // 64 arrays for a depth of 65.
        Deliver(R"({"key":"K","value":)" + std::string(depth - 1, '[') + std::string(depth - 1, ']') + "}");
        ExpectRefused();
        EXPECT_EQ(LastException(), refused);
    }
    // Sixty-four levels are parsed: the envelope is then refused for its shape, not its depth.
    Deliver(R"({"key":"K","value":)" + std::string(63, '[') + std::string(63, ']') + "}");
    // With 63 arrays inside the object, the value's only item is an array and not a byte.
    ExpectRefused();
    EXPECT_NE(LastException(), refused);
}

TEST_F(BadInputFixture, AHugeValueIsReadUpToTheSizeLimitAndRefusedBeyondIt) {
    // A compact envelope of exactly the limit: "10" and then zeros.
    const std::string head = R"({"key":"SetSaveData","value":[10)";
    const std::string tail = "]}";
    std::string atLimit = head;
    atLimit.reserve(EnvelopeCodec::MAX_TEXT_BYTES + 1);
    // Head and tail take 32 and 2 characters and each turn adds two, so the loop lands exactly on
    // the even limit of 67108864. A key with one letter more or less would make it overshoot by
    // one.
    while (atLimit.size() + tail.size() < EnvelopeCodec::MAX_TEXT_BYTES) {
        atLimit += ",0";
    }
    atLimit += tail;
    ASSERT_EQ(atLimit.size(), EnvelopeCodec::MAX_TEXT_BYTES);
    // Each ",0" pair is one byte and the leading 10 is one more: (67108864 - 34) / 2 + 1 =
    // 33554416.
    size_t bytes = (EnvelopeCodec::MAX_TEXT_BYTES - head.size() - tail.size()) / 2 + 1;
    Deliver(atLimit);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].second.size(), bytes);
    // Byte 10 is the line feed. The size checked above shows that the zero bytes after it are kept
    // and do not end the text.
    EXPECT_EQ(received[0].second.front(), '\n');
    EXPECT_EQ(Exceptions(), 0u);

    // The same with white space after it, and a 100 MB text: past the limit, so not parsed at all.
    for (size_t size : {EnvelopeCodec::MAX_TEXT_BYTES + 1, size_t{100'000'000}}) {
        SCOPED_TRACE(size);
        // White space after an envelope is valid JSON, so only the length can cause this refusal.
        // The sizes rise, so each resize only appends.
        atLimit.resize(size, ' ');
        Deliver(atLimit);
        ExpectRefused();
        EXPECT_EQ(LastException(),
                  "Envelope refused: " + std::to_string(size) + " bytes exceed the limit of 67108864");
    }
    sim.log.Clear();
}

// Every byte of a character outside ASCII takes four characters in the envelope: a save text of "é"
// fits up to 16,777,208 bytes, 8 short of 16 MiB, and one character more is refused.
TEST_F(BadInputFixture, ANonAsciiSaveTextFitsUpToItsDocumentedSize) {
    std::string text;
    text.reserve(16'777'210);
    for (size_t i = 0; i < 8'388'604; ++i) {
        text += "\xC3\xA9";
    }
    // In compact form the 16,777,208 bytes take four characters each, less one for the comma that
    // the last byte does not need, and the rest of the envelope takes 32: 67108832 - 1 + 32 =
    // 67108863, one below the limit.
    Deliver(EnvelopeCodec::Encode("SetSaveData", std::string_view(text)));
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].second.size(), 16'777'208u);
    EXPECT_EQ(Exceptions(), 0u);

    // Two more bytes add eight characters, which gives 67108871 and passes the limit.
    text += "\xC3\xA9";
    Deliver(EnvelopeCodec::Encode("SetSaveData", std::string_view(text)));
    ExpectRefused();
    sim.log.Clear();
}

// Every envelope here is well formed and only the record inside its value varies, so a refusal
// comes from the listener's Deserialize call and not from the codec.
TEST_F(BadInputFixture, RecordsWithMissingExtraOrWronglyTypedMembers) {
    struct Case {
        const char* what;
        std::string key;
        std::string value;
        bool read;
    };
    // Absent members and unknown ones are accepted, but a member that is present must have its
    // type, and null does not count as absent. 2147483648 is one more than a signed 32-bit member
    // can hold. The 40 nested arrays pass the envelope, which carries them as plain bytes, and
    // fail only when the record is parsed.
    const std::vector<Case> cases = {
        {"no gachaId", "IapPurchaseProduct", R"({"productId":"coin.100"})", true},
        {"extra members", "IapPurchaseProduct", R"({"productId":"coin.100","gachaId":12,"price":[1,{}]})",
         true},
        {"a number productId", "IapPurchaseProduct", R"({"productId":100,"gachaId":12})", false},
        {"a null productId", "IapPurchaseProduct", R"({"productId":null,"gachaId":12})", false},
        {"a text gachaId", "IapPurchaseProduct", R"({"productId":"coin.100","gachaId":"12"})", false},
        {"a fractional gachaId", "IapPurchaseProduct", R"({"productId":"coin.100","gachaId":1.5})", false},
        {"a gachaId past 32 bits", "IapPurchaseProduct", R"({"productId":"coin.100","gachaId":2147483648})",
         false},
        {"an array record", "IapPurchaseProduct", R"(["coin.100",12])", false},
        {"an empty value", "IapPurchaseProduct", "", false},
        {"a plain text value", "IapPurchaseProduct", "coin.100", false},
        {"no productIds", "IapInitialize", "{}", true},
        {"one text instead of a list", "IapInitialize", R"({"productIds":"coin.100"})", false},
        {"a number in the list", "IapInitialize", R"({"productIds":["coin.100",5]})", false},
        {"a null list", "IapInitialize", R"({"productIds":null})", false},
        {"a record nested past the parser's depth", "IapInitialize",
         R"({"productIds":)" + std::string(40, '[') + std::string(40, ']') + "}", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Deliver(EnvelopeCodec::Encode(c.key, std::string_view(c.value)));
        ASSERT_EQ(received, (std::vector<Message>{{c.key, c.value}}));
        // Each key feeds one of the two lists, so their sum is one for a record that reads and
        // zero for a refused one.
        EXPECT_EQ(purchases.size() + idLists.size(), c.read ? 1u : 0u);
        EXPECT_EQ(Exceptions(), c.read ? 0u : 1u);
    }
}

}  // namespace
