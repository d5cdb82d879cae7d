#include "backends/desktop/LocaleCulture.h"

#include <langinfo.h>
#include <clocale>

#include <cstdlib>
#include <optional>

namespace CoinShell::Backends::Desktop {

namespace {

// An empty name has to be caught here, because newlocale takes "" as a request to read the
// environment. The "C." prefix covers names such as "C.UTF-8".
bool IsInvariant(const std::string& name) {
    return name.empty() || name == "C" || name == "POSIX" || name.starts_with("C.");
}

// The locale the C library would use for the category, from the environment as setlocale reads it.
std::string EnvironmentLocale(const char* category) {
    for (const char* variable : {"LC_ALL", category, "LANG"}) {
        // A variable set to an empty string counts as unset. With LC_ALL="", LC_TIME unset and
        // LANG=de_DE.UTF-8, the time category gets de_DE.UTF-8.
        if (const char* value = std::getenv(variable); value && *value) {
            return value;
        }
    }
    return "";
}

// Reads one item of the named locale's category; none when the locale is not installed.
std::optional<std::string> LocaleItem(int mask, const std::string& name, nl_item item) {
    locale_t locale = newlocale(mask, name.c_str(), static_cast<locale_t>(nullptr));
    if (!locale) {
        return std::nullopt;
    }
    // The returned text belongs to the locale object, so it is copied before freelocale.
    std::string value = nl_langinfo_l(item, locale);
    freelocale(locale);
    return value;
}

}  // namespace

std::optional<std::string> LocaleCulture::PatternOf(const std::string& format) {
    std::string pattern;
    for (size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        if (c != '%') {
            // Pattern letters in the text would be read as fields.
            if (std::string_view("yMdHhmst").find(c) != std::string_view::npos) {
                return std::nullopt;
            }
            pattern += c;
            continue;
        }
        // Steps onto the conversion letter; a lone '%' at the end has none, so the format is
        // refused.
        if (++i == format.size()) {
            return std::nullopt;
        }
        switch (format[i]) {
            case 'Y':
                pattern += "yyyy";
                break;
            case 'y':
                pattern += "yy";
                break;
            case 'm':
                pattern += "MM";
                break;
            case 'd':
                pattern += "dd";
                break;
            case 'e':
                pattern += "d";
                break;
            case 'H':
                pattern += "HH";
                break;
            case 'I':
                pattern += "hh";
                break;
            case 'M':
                pattern += "mm";
                break;
            case 'S':
                pattern += "ss";
                break;
            case 'p':
                pattern += "tt";
                break;
            case 'T':
                pattern += "HH:mm:ss";
                break;
            case 'R':
                pattern += "HH:mm";
                break;
            case 'r':
                pattern += "hh:mm:ss tt";
                break;
            case 'D':
                pattern += "MM/dd/yy";
                break;
            case 'F':
                pattern += "yyyy-MM-dd";
                break;
            case '%':
                pattern += '%';
                break;
            // Names such as %B and flags such as the '-' in "%-d" end here, and the whole format
            // is refused rather than partly translated.
            default:
                return std::nullopt;
        }
    }
    return pattern;
}

Platform::Culture LocaleCulture::FromLocales(const std::string& numericLocale,
                                             const std::string& timeLocale) {
    Platform::Culture culture = Platform::Culture::Invariant();
    if (!IsInvariant(numericLocale)) {
        if (auto radix = LocaleItem(LC_NUMERIC_MASK, numericLocale, RADIXCHAR); radix && !radix->empty()) {
            culture.name = numericLocale;
            culture.decimalSeparator = *radix;
        }
    }
    if (!IsInvariant(timeLocale)) {
        auto date = LocaleItem(LC_TIME_MASK, timeLocale, D_FMT);
        auto time = LocaleItem(LC_TIME_MASK, timeLocale, T_FMT);
        auto datePattern = date ? PatternOf(*date) : std::nullopt;
        auto timePattern = time ? PatternOf(*time) : std::nullopt;
        if (datePattern && timePattern) {
            if (culture.name == Platform::Culture::Invariant().name) {
                culture.name = timeLocale;
            }
            culture.shortDatePattern = *datePattern;
            culture.longTimePattern = *timePattern;
        }
    }
    return culture;
}

Platform::Culture LocaleCulture::FromEnvironment() {
    return FromLocales(EnvironmentLocale("LC_NUMERIC"), EnvironmentLocale("LC_TIME"));
}

}  // namespace CoinShell::Backends::Desktop
