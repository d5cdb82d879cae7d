#pragma once

#include <ctime>
#include <string>

namespace CoinShell::Platform {

// The device culture's text forms of numbers and of date and time.
struct Culture {
    std::string name = "invariant";
    std::string decimalSeparator = ".";
    // Patterns in the usual .NET letters: yyyy MM dd M d HH H hh h mm ss tt.
    std::string shortDatePattern = "MM/dd/yyyy";
    std::string longTimePattern = "HH:mm:ss";

    static Culture Invariant() { return {}; }

    // The general numeric form: optional minus, integer digits, and the decimal separator with
    // the fractional digits when there are any; no grouping and no currency symbol.
    std::string FormatNumber(double value) const;
    // The general date-and-time form: the short date, a space, the long time.
    std::string FormatGeneralDateTime(const std::tm& local) const;
    std::string FormatPattern(const std::string& pattern, const std::tm& local) const;
};

}  // namespace CoinShell::Platform
