#pragma once

#include <optional>
#include <string>

#include "platform/Culture.h"

namespace CoinShell::Backends::Desktop {

// The culture of the desktop's locale: numbers from LC_NUMERIC, dates and times from LC_TIME.
class LocaleCulture {
public:
    LocaleCulture() = delete;

    // The culture of the named locales. "C", "POSIX" and an empty name (as for the process, see
    // below) give the invariant culture's part; so does a locale that is not installed.
    static Platform::Culture FromLocales(const std::string& numericLocale, const std::string& timeLocale);
    // The culture of the process's environment (LC_ALL, then LC_NUMERIC or LC_TIME, then LANG).
    static Platform::Culture FromEnvironment();
    // An strftime format in the culture's pattern letters (such as "%d.%m.%Y" to "dd.MM.yyyy"); none
    // when it holds a conversion that the patterns cannot write.
    static std::optional<std::string> PatternOf(const std::string& format);
};

}  // namespace CoinShell::Backends::Desktop
