#include "LocaleFormats.h"

#include <langinfo.h>

#include <cctype>

#include "LocaleCharset.h"

namespace platform {

namespace {

// Composite conversions, spelled out.
std::string expand(const std::string& format, const std::string& twelveHourFormat) {
    std::string result;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size()) {
            const char c = format[++i];
            if (c == 'D') {
                result += "%m/%d/%y";
            } else if (c == 'F') {
                result += "%Y-%m-%d";
            } else if (c == 'T') {
                result += "%H:%M:%S";
            } else if (c == 'R') {
                result += "%H:%M";
            } else if (c == 'r') {
                result += twelveHourFormat.empty() ? "%I:%M:%S %p" : twelveHourFormat;
            } else {
                result += '%';
                result += c;
            }
        } else {
            result += format[i];
        }
    }
    return result;
}

}  // namespace

void ApplyDateFormat(RegionalSettings& settings, const std::string& dateFormat,
                     const std::string& twelveHourFormat) {
    const std::string format = expand(dateFormat, twelveHourFormat);
    if (format.empty()) {
        return;  // the locale gives none: m/d/yy stands
    }
    // The separator is the first character outside a conversion, when it is punctuation.
    std::string separator;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%') {
            ++i;
        } else {
            const auto c = static_cast<unsigned char>(format[i]);
            if (c < 0x80 && !std::isalnum(c)) {
                separator = format[i];
            }
            break;
        }
    }
    std::string pattern;
    std::string literal;
    const auto endLiteral = [&] {
        if (!literal.empty()) {
            pattern += '"' + FromLocaleCharset(literal) + '"';
            literal.clear();
        }
    };
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size()) {
            endLiteral();
            switch (const char c = format[++i]) {
                case 'd':
                    pattern += "dd";
                    break;
                case 'e':
                    pattern += "d";
                    break;
                case 'm':
                    pattern += "mm";
                    break;
                case 'y':
                    pattern += "yy";
                    break;
                case 'Y':
                    pattern += "yyyy";
                    break;
                default:
                    pattern += '%';
                    pattern += c;
            }
        } else if (!separator.empty() && format[i] == separator[0]) {
            endLiteral();
            pattern += '/';
        } else {
            literal += format[i];
        }
    }
    endLiteral();
    settings.shortDatePattern = pattern;
    if (!separator.empty()) {
        settings.dateSeparator = separator;
    }
}

void ApplyTimeFormat(RegionalSettings& settings, const std::string& timeFormat,
                     const std::string& twelveHourFormat) {
    const std::string format = expand(timeFormat, twelveHourFormat);
    for (std::size_t i = 0; i + 1 < format.size(); ++i) {
        if (format[i] != '%') {
            continue;
        }
        const char c = format[i + 1];
        if (c == 'H' || c == 'I' || c == 'k' || c == 'l') {
            settings.hourLeadingZero = c == 'H' || c == 'I';
            settings.twelveHour = c == 'I' || c == 'l';
            const bool separated = i + 2 < format.size() && format[i + 2] != '%';
            settings.timeSeparator = separated ? FromLocaleCharset(format.substr(i + 2, 1)) : ":";
            return;
        }
        ++i;
    }
}

RegionalSettings RegionalSettingsFromLocale() {
    RegionalSettings settings;
    const std::string twelveHourFormat = ::nl_langinfo(T_FMT_AMPM);
    ApplyDateFormat(settings, ::nl_langinfo(D_FMT), twelveHourFormat);
    ApplyTimeFormat(settings, ::nl_langinfo(T_FMT), twelveHourFormat);
    if (const std::string am = FromLocaleCharset(::nl_langinfo(AM_STR)); !am.empty()) {
        settings.am = am;
    }
    if (const std::string pm = FromLocaleCharset(::nl_langinfo(PM_STR)); !pm.empty()) {
        settings.pm = pm;
    }
    return settings;
}

}  // namespace platform
