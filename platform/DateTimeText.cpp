#include "DateTimeText.h"

#include <string_view>

#include "LocaleCharset.h"

namespace platform {

namespace {

std::string twoDigits(int value) {
    std::string text = std::to_string(value);
    if (value < 10) {
        text.insert(text.begin(), '0');
    }
    return text;
}

}  // namespace

// The pattern's letters are ASCII; a literal's UTF-8 bytes go through as they are.
std::string DateText(const RegionalSettings& settings, const std::tm& local) {
    const std::string& p = settings.shortDatePattern;
    std::string text;
    for (std::size_t i = 0; i < p.size();) {
        const auto run = [&](char c) {
            std::size_t n = 0;
            while (i + n < p.size() && p[i + n] == c) {
                ++n;
            }
            return n;
        };
        const char c = p[i];
        if (c == 'd' || c == 'm') {
            const std::size_t n = run(c);
            const int value = c == 'd' ? local.tm_mday : local.tm_mon + 1;
            text += n >= 2 ? twoDigits(value) : std::to_string(value);
            i += n;
        } else if (c == 'y') {
            const std::size_t n = run(c);
            const int year = local.tm_year + 1900;
            text += n >= 4 ? std::to_string(year) : twoDigits(year % 100);
            i += n;
        } else if (c == '/') {
            text += settings.dateSeparator;
            ++i;
        } else if (c == '"') {
            const std::size_t close = p.find('"', i + 1);
            const std::size_t end = close == std::string::npos ? p.size() : close;
            text += p.substr(i + 1, end - i - 1);
            i = end + 1;
        } else if (c == '%' && i + 1 < p.size()) {
            char buffer[128];
            const std::string conversion = p.substr(i, 2);
            const std::size_t size =
                std::strftime(buffer, sizeof buffer, conversion.c_str(), &local);
            text += FromLocaleCharset(std::string_view(buffer, size));
            i += 2;
        } else {
            text += c;
            ++i;
        }
    }
    return text;
}

std::string TimeText(const RegionalSettings& settings, const std::tm& local) {
    int hour = local.tm_hour;
    if (settings.twelveHour) {
        hour = hour % 12 == 0 ? 12 : hour % 12;
    }
    std::string text = settings.hourLeadingZero ? twoDigits(hour) : std::to_string(hour);
    text += settings.timeSeparator + twoDigits(local.tm_min) + settings.timeSeparator +
            twoDigits(local.tm_sec);
    if (settings.twelveHour) {
        text += ' ' + (local.tm_hour < 12 ? settings.am : settings.pm);
    }
    return text;
}

}  // namespace platform
