/*
 * Checks how a culture turns numbers and calendar times into text. The cultures are filled in by
 * hand, field by field, and the times are fixed values built by At, so the expected texts can be
 * written out in full.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "platform/Culture.h"

using namespace CoinShell;

namespace {

using Platform::Culture;

// A decimal comma with day-first dates; fields not set here keep their defaults.
Culture Comma() {
    Culture c;
    c.name = "de-DE";
    c.decimalSeparator = ",";
    c.shortDatePattern = "dd.MM.yyyy";
    c.longTimePattern = "HH:mm:ss";
    return c;
}

TEST(Culture, GeneralNumberFormInBothSeparators) {
    struct Case {
        double value;
        const char* invariant;
        const char* comma;
    };
    // Digits are not grouped, trailing zeros are dropped so that 120.10 gives 120.1, and negative
    // zero loses its sign.
    const Case cases[] = {
        {1.5, "1.5", "1,5"},
        {100, "100", "100"},
        {1234567, "1234567", "1234567"},
        {1234.99, "1234.99", "1234,99"},
        {-0.25, "-0.25", "-0,25"},
        {-3, "-3", "-3"},
        {0, "0", "0"},
        {-0.0, "0", "0"},
        {0.001, "0.001", "0,001"},
        {120.10, "120.1", "120,1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Culture::Invariant().FormatNumber(c.value), c.invariant) << c.value;
        EXPECT_EQ(Comma().FormatNumber(c.value), c.comma) << c.value;
    }
}

// Shifts year and month to the way std::tm counts them: 2026 is held as 126 and March as 2. The
// weekday is not worked out and stays 0.
std::tm At(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}

TEST(Culture, GeneralDateTimeIsShortDateSpaceLongTime) {
    auto t = At(2026, 3, 4, 5, 6, 7);
    EXPECT_EQ(Culture::Invariant().FormatGeneralDateTime(t), "03/04/2026 05:06:07");
    EXPECT_EQ(Comma().FormatGeneralDateTime(t), "04.03.2026 05:06:07");
    Culture us;
    us.shortDatePattern = "M/d/yyyy";
    us.longTimePattern = "h:mm:ss tt";
    EXPECT_EQ(us.FormatGeneralDateTime(t), "3/4/2026 5:06:07 AM");
    // On the twelve-hour clock hour 0 is written as 12 AM, and hour 13 below as 1 PM.
    EXPECT_EQ(us.FormatGeneralDateTime(At(2026, 12, 31, 0, 0, 0)), "12/31/2026 12:00:00 AM");
    EXPECT_EQ(us.FormatGeneralDateTime(At(2026, 12, 31, 13, 5, 9)), "12/31/2026 1:05:09 PM");
    Culture ja;
    ja.shortDatePattern = "yyyy/MM/dd";
    ja.longTimePattern = "H:mm:ss";
    EXPECT_EQ(ja.FormatGeneralDateTime(At(2026, 1, 2, 9, 0, 0)), "2026/01/02 9:00:00");
}

TEST(Culture, ShortPatternLetters) {
    auto t = At(2009, 6, 15, 13, 45, 30);
    Culture c;
    // A single letter writes no leading zero, so June is 6, while yy keeps two digits and gives
    // 09.
    EXPECT_EQ(c.FormatPattern("yy-M-d H:m:s", t), "09-6-15 13:45:30");
    EXPECT_EQ(c.FormatPattern("hh t", t), "01 P");
}

}  // namespace
