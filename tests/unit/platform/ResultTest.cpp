/*
 * Checks the type that holds either a value or an error, and its form without a value, which is
 * either done or holds an error. Asking for the part that is not there must throw
 * std::logic_error. Half supplies both kinds of outcome for the int tests.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>

#include "platform/Result.h"

using namespace CoinShell;

namespace {

using Platform::Error;
using Platform::Result;

// Half(8) holds 4 and Half(7) holds an error with the text "7 is odd"; both the number and the
// Error convert to a Result on return.
Result<int> Half(int n) {
    if (n % 2 != 0) {
        return Error{std::make_error_code(std::errc::invalid_argument), std::to_string(n) + " is odd"};
    }
    return n / 2;
}

TEST(Result, AValueIsOkAndHandsItsValueOut) {
    Result<int> half = Half(8);
    EXPECT_TRUE(half.Ok());
    EXPECT_FALSE(half.IsError());
    EXPECT_EQ(half.Value(), 4);
    EXPECT_EQ(half.ValueOr(-1), 4);
    EXPECT_THROW((void)half.GetError(), std::logic_error);

    // A value that can only be moved is moved out whole.
    Result<std::unique_ptr<std::string>> owned = std::make_unique<std::string>("kept");
    const std::unique_ptr<std::string> taken = std::move(owned).Value();
    ASSERT_TRUE(taken);
    EXPECT_EQ(*taken, "kept");
}

TEST(Result, AnErrorKeepsItsCodeAndTextAndHasNoValue) {
    const Result<int> half = Half(7);
    EXPECT_FALSE(half.Ok());
    ASSERT_TRUE(half.IsError());
    // Comparing a code with an errc goes through std::error_condition, so this asks for the
    // meaning of the error rather than for one exact category and number.
    EXPECT_EQ(half.GetError().code, std::errc::invalid_argument);
    EXPECT_EQ(half.GetError().text, "7 is odd");
    EXPECT_EQ(half.ValueOr(-1), -1);
    try {
        (void)half.Value();
        // Reached only if Value returned; without this line a call that failed to throw would pass
        // unnoticed.
        ADD_FAILURE() << "the value of an error was taken";
    } catch (const std::logic_error& fault) {
        EXPECT_EQ(std::string(fault.what()), "the result holds an error: 7 is odd");
    }
}

TEST(Result, AnOutcomeWithoutAValueIsDoneUnlessItHoldsAnError) {
    const Result<void> done;
    EXPECT_TRUE(done.Ok());
    EXPECT_FALSE(done.IsError());
    EXPECT_THROW((void)done.GetError(), std::logic_error);

    // An error whose text is empty is still an error, not a success.
    Result<void> failed = Error{std::make_error_code(std::errc::io_error), ""};
    EXPECT_FALSE(failed.Ok());
    EXPECT_TRUE(failed.IsError());
    EXPECT_EQ(failed.GetError().code, std::errc::io_error);

    failed = Result<void>();
    EXPECT_TRUE(failed.Ok()) << "an outcome assigned anew holds the new outcome";
}

TEST(Result, AnErrorMadeFromACodeTakesTheCodesOwnText) {
    const Error error = Error::From(std::errc::no_such_file_or_directory);
    EXPECT_EQ(error.code, std::errc::no_such_file_or_directory);
    // The wording comes from the standard library's generic category and is not fixed by the
    // language, so another library may word it differently.
    EXPECT_EQ(error.text, "No such file or directory");
    const std::error_code code(EACCES, std::generic_category());
    EXPECT_EQ(Error::From(code).code, code);
    EXPECT_EQ(Error::From(code).text, "Permission denied");
}

}  // namespace
