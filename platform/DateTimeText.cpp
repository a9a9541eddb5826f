#include "DateTimeText.h"

#include <langinfo.h>

#include <cctype>

#include "Iconv.h"

namespace platform {

namespace {

// Text from the C library, in the locale's charset.
QString fromLocale(const char* text) {
    std::string in = text;
    const std::string codeset = ::nl_langinfo(CODESET);
    if (codeset == "UTF-8" || in.empty()) {
        return QString::fromStdString(in);
    }
    const Iconv converter("UTF-8", codeset);
    std::string out(in.size() * 4, '\0');
    char* source = in.data();
    std::size_t sourceLeft = in.size();
    char* target = out.data();
    std::size_t targetLeft = out.size();
    ::iconv(converter.get(), &source, &sourceLeft, &target, &targetLeft);
    out.resize(out.size() - targetLeft);
    return QString::fromStdString(out);
}

// Composite conversions, spelled out.
std::string expand(const std::string& format) {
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
                result += ::nl_langinfo(T_FMT_AMPM);
                if (result.empty()) {
                    result += "%I:%M:%S %p";
                }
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

QString twoDigits(int value) {
    return QString::number(value).rightJustified(2, '0');
}

std::chrono::system_clock::time_point systemNow() {
    return std::chrono::system_clock::now();
}

ClockSource clockSource = systemNow;

}  // namespace

void ApplyDateFormat(RegionalSettings& settings, const std::string& dateFormat) {
    const std::string format = expand(dateFormat);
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
    QString pattern;
    std::string literal;
    const auto endLiteral = [&] {
        if (!literal.empty()) {
            pattern += '"' + fromLocale(literal.c_str()) + '"';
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
                    pattern += QString('%') + c;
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
        settings.dateSeparator = QString::fromStdString(separator);
    }
}

void ApplyTimeFormat(RegionalSettings& settings, const std::string& timeFormat) {
    const std::string format = expand(timeFormat);
    for (std::size_t i = 0; i + 1 < format.size(); ++i) {
        if (format[i] != '%') {
            continue;
        }
        const char c = format[i + 1];
        if (c == 'H' || c == 'I' || c == 'k' || c == 'l') {
            settings.hourLeadingZero = c == 'H' || c == 'I';
            settings.twelveHour = c == 'I' || c == 'l';
            const bool separated = i + 2 < format.size() && format[i + 2] != '%';
            settings.timeSeparator =
                separated ? fromLocale(std::string(1, format[i + 2]).c_str()) : ":";
            return;
        }
        ++i;
    }
}

RegionalSettings RegionalSettingsFromLocale() {
    RegionalSettings settings;
    ApplyDateFormat(settings, ::nl_langinfo(D_FMT));
    ApplyTimeFormat(settings, ::nl_langinfo(T_FMT));
    if (const QString am = fromLocale(::nl_langinfo(AM_STR)); !am.isEmpty()) {
        settings.am = am;
    }
    if (const QString pm = fromLocale(::nl_langinfo(PM_STR)); !pm.isEmpty()) {
        settings.pm = pm;
    }
    return settings;
}

namespace {

RegionalSettings& current() {
    static RegionalSettings settings = RegionalSettingsFromLocale();
    return settings;
}

}  // namespace

const RegionalSettings& CurrentRegionalSettings() {
    return current();
}

void ReloadRegionalSettings() {
    current() = RegionalSettingsFromLocale();
}

QString DateText(const RegionalSettings& settings, const std::tm& local) {
    const QString& p = settings.shortDatePattern;
    QString text;
    for (qsizetype i = 0; i < p.size();) {
        const auto run = [&](QChar c) {
            qsizetype n = 0;
            while (i + n < p.size() && p[i + n] == c) {
                ++n;
            }
            return n;
        };
        const QChar c = p[i];
        if (c == 'd' || c == 'm') {
            const qsizetype n = run(c);
            const int value = c == 'd' ? local.tm_mday : local.tm_mon + 1;
            text += n >= 2 ? twoDigits(value) : QString::number(value);
            i += n;
        } else if (c == 'y') {
            const qsizetype n = run(c);
            const int year = local.tm_year + 1900;
            text += n >= 4 ? QString::number(year) : twoDigits(year % 100);
            i += n;
        } else if (c == '/') {
            text += settings.dateSeparator;
            ++i;
        } else if (c == '"') {
            const qsizetype close = p.indexOf('"', i + 1);
            const qsizetype end = close < 0 ? p.size() : close;
            text += p.mid(i + 1, end - i - 1);
            i = end + 1;
        } else if (c == '%' && i + 1 < p.size()) {
            char buffer[128];
            const std::string conversion = p.mid(i, 2).toStdString();
            const std::size_t size =
                std::strftime(buffer, sizeof buffer, conversion.c_str(), &local);
            text += fromLocale(std::string(buffer, size).c_str());
            i += 2;
        } else {
            text += c;
            ++i;
        }
    }
    return text;
}

QString TimeText(const RegionalSettings& settings, const std::tm& local) {
    int hour = local.tm_hour;
    if (settings.twelveHour) {
        hour = hour % 12 == 0 ? 12 : hour % 12;
    }
    QString text = settings.hourLeadingZero ? twoDigits(hour) : QString::number(hour);
    text += settings.timeSeparator + twoDigits(local.tm_min) + settings.timeSeparator +
            twoDigits(local.tm_sec);
    if (settings.twelveHour) {
        text += ' ' + (local.tm_hour < 12 ? settings.am : settings.pm);
    }
    return text;
}

std::tm LocalNow() {
    const std::time_t now = std::chrono::system_clock::to_time_t(clockSource());
    std::tm local{};
    ::localtime_r(&now, &local);
    return local;
}

void SetClockSource(ClockSource source) {
    clockSource = source ? source : systemNow;
}

}  // namespace platform
