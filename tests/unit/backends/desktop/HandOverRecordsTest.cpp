/*
 * Checks how ReadRecords splits a string of framed records into callbacks. Read turns each
 * callback into a line of text and keeps the return value, so a case compares the order, content
 * and outcome of a whole input at once. The table covers texts with a length in front, refusals,
 * read requests and the notice of too much waiting. Records before a malformed one are still
 * reported, and the result is then false.
 */
#include "backends/desktop/HandOverRecords.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace CoinShell::Backends::Desktop;

namespace {

// What ReadRecords reported, one line per record, and whether the rest read.
struct Reading {
    std::vector<std::string> records;
    bool complete;
};

Reading Read(std::string_view records) {
    Reading reading{{}, false};
    auto& out = reading.records;
    // The callbacks copy their views into strings straight away, so a Reading does not depend on
    // the input staying alive.
    reading.complete = ReadRecords(
        records, [&](std::string_view text) { out.push_back("text " + std::string(text)); },
        [&](std::size_t size, bool inBytes) {
            out.push_back("refused " + std::to_string(size) + (inBytes ? " bytes" : " units"));
        },
        [&](std::string_view document, std::string_view count) {
            out.push_back("read " + std::string(document) + " " + std::string(count));
        },
        [&] { out.emplace_back("too much waiting"); });
    return reading;
}

struct RecordsCase {
    // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
    // and underscores.
    const char* name;
    // A std::string, because one case has a NUL in its middle and gives its length explicitly.
    std::string records;
    std::vector<std::string> expected;
    bool complete;
};

class HandOverRecords : public ::testing::TestWithParam<RecordsCase> {};

TEST_P(HandOverRecords, EachRecordReachesItsCallableAndWhatDoesNotReadEndsTheRest) {
    const RecordsCase& c = GetParam();
    const Reading reading = Read(c.records);
    EXPECT_EQ(reading.records, c.expected);
    EXPECT_EQ(reading.complete, c.complete);
}

const std::string PAIR = "\xF0\x9F\x98\x80";   // U+1F600: four bytes, two UTF-16 units
const std::string LONE = "\xED\xA0\x80";       // a lone surrogate as it comes: three bytes, one unit
const std::string TWO_BYTES = "\xC3\xA9";      // U+00E9: two bytes, one unit
const std::string SEPARATOR = "\xE2\x80\xA8";  // U+2028: three bytes, one unit

// A text's length counts UTF-16 units, not bytes: the pair and an x are five bytes but three
// units, so their prefix is 3, while a prefix of 1 would cut the pair in half and is rejected. In
// 1:a6:hello the second text asks for six units where five are left, so the first text is reported
// and the result is false. A length may have ten digits and a number in a read request sixteen;
// one more digit ends the reading, even if the extra digits are zeros.
INSTANTIATE_TEST_SUITE_P(
    Cases, HandOverRecords,
    ::testing::Values(
        RecordsCase{"Empty", "", {}, true}, RecordsCase{"Ascii", "5:hello", {"text hello"}, true},
        RecordsCase{"EmptyText", "0:0:", {"text ", "text "}, true},
        RecordsCase{"ColonsAndLineFeedsInsideAText", "6:a:b\n:c", {"text a:b\n:c"}, true},
        RecordsCase{"NulInsideAText", std::string("3:a\0b", 5), {std::string("text a\0b", 8)}, true},
        RecordsCase{"SurrogatePairIsTwoUnits", "3:" + PAIR + "x", {"text " + PAIR + "x"}, true},
        RecordsCase{"CountEndingInsideAPairStops", "1:" + PAIR, {}, false},
        RecordsCase{"LoneSurrogateIsOneUnit", "1:" + LONE + "1:x", {"text " + LONE, "text x"}, true},
        RecordsCase{"TwoAndThreeByteCharactersAreOneUnit",
                    "2:" + TWO_BYTES + SEPARATOR,
                    {"text " + TWO_BYTES + SEPARATOR},
                    true},
        RecordsCase{"TextCutShortStopsAfterWhatCameBefore", "1:a6:hello", {"text a"}, false},
        RecordsCase{"UnitsExactlyToTheEnd", "2:ab", {"text ab"}, true},
        RecordsCase{"UnitsOneOverTheEnd", "3:ab", {}, false},
        RecordsCase{"RefusalsByBytesAndByUnits",
                    "!67108865b:!70000000u:",
                    {"refused 67108865 bytes", "refused 70000000 units"},
                    true},
        RecordsCase{"RefusalWithoutSize", "!b:", {}, false},
        RecordsCase{"RefusalOfAnotherKind", "!12x:", {}, false},
        RecordsCase{"ReadRequest", "2:hi#123.456:", {"text hi", "read 123 456"}, true},
        RecordsCase{"ReadRequestOfSixteenDigits",
                    "#1234567890123456.1234567890123456:",
                    {"read 1234567890123456 1234567890123456"},
                    true},
        RecordsCase{"ReadRequestOfSeventeenDigits", "#12345678901234567.1:", {}, false},
        RecordsCase{"ReadRequestWithoutCount", "#123:", {}, false},
        RecordsCase{"TooMuchWaiting", "~:", {"too much waiting"}, true},
        RecordsCase{"LengthOfTenDigits", "0000000001:x", {"text x"}, true},
        RecordsCase{"LengthOfElevenDigits", "00000000001:x", {}, false},
        RecordsCase{"FramingThatDidNotReadInThePage", "5:hello?", {"text hello"}, false},
        RecordsCase{"NoColon", "12", {}, false}),
    [](const ::testing::TestParamInfo<RecordsCase>& param) { return std::string(param.param.name); });

}  // namespace
