#include "LocaleFormats.h"

#include <windows.h>

#include "Text.h"

namespace platform {

namespace {

std::wstring localeInfo(LCTYPE type) {
    wchar_t value[128];
    const int length = ::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, type, value, 128);
    return length > 0 ? std::wstring(value, static_cast<std::size_t>(length - 1)) : L"";
}

}  // namespace

std::string DatePatternFromWindows(std::wstring_view pattern, std::wstring_view separator) {
    std::string result;
    std::wstring literal;
    const auto endLiteral = [&] {
        if (!literal.empty()) {
            result += '"' + Utf8(literal) + '"';
            literal.clear();
        }
    };
    for (std::size_t i = 0; i < pattern.size();) {
        const wchar_t c = pattern[i];
        std::size_t run = 1;
        while (i + run < pattern.size() && pattern[i + run] == c) {
            ++run;
        }
        if (c == L'd' || c == L'M') {
            endLiteral();
            const char letter = c == L'd' ? 'd' : 'm';
            if (run <= 2) {
                result.append(run, letter);
            } else {  // the day's or the month's name, from the C library
                result += c == L'd' ? (run == 3 ? "%a" : "%A") : (run == 3 ? "%b" : "%B");
            }
            i += run;
        } else if (c == L'y') {
            endLiteral();
            result += run <= 2 ? "yy" : "yyyy";
            i += run;
        } else if (c == L'\'') {
            const std::size_t close = pattern.find(L'\'', i + 1);
            const std::size_t end = close == std::wstring_view::npos ? pattern.size() : close;
            literal += close == i + 1 ? std::wstring(L"'")
                                      : std::wstring(pattern.substr(i + 1, end - i - 1));
            i = end + 1;
        } else if (!separator.empty() && pattern.substr(i, separator.size()) == separator) {
            endLiteral();
            result += '/';
            i += separator.size();
        } else {
            literal += c;
            ++i;
        }
    }
    endLiteral();
    return result;
}

RegionalSettings RegionalSettingsFromLocale() {
    RegionalSettings settings;
    const std::wstring separator = localeInfo(LOCALE_SDATE);
    if (!separator.empty()) {
        settings.dateSeparator = Utf8(separator);
    }
    if (const std::wstring pattern = localeInfo(LOCALE_SSHORTDATE); !pattern.empty()) {
        settings.shortDatePattern = DatePatternFromWindows(pattern, separator);
    }
    settings.hourLeadingZero = localeInfo(LOCALE_ITLZERO) == L"1";
    settings.twelveHour = localeInfo(LOCALE_ITIME) == L"0";
    if (const std::wstring time = localeInfo(LOCALE_STIME); !time.empty()) {
        settings.timeSeparator = Utf8(time);
    }
    if (const std::wstring am = localeInfo(LOCALE_S1159); !am.empty()) {
        settings.am = Utf8(am);
    }
    if (const std::wstring pm = localeInfo(LOCALE_S2359); !pm.empty()) {
        settings.pm = Utf8(pm);
    }
    return settings;
}

}  // namespace platform
