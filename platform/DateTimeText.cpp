#include "DateTimeText.h"

#include <string>
#include <string_view>

#include "LocaleCharset.h"

namespace platform {

namespace {

QString twoDigits(int value) {
    return QString::number(value).rightJustified(2, '0');
}

}  // namespace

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
            text += FromLocaleCharset(std::string_view(buffer, size));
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

}  // namespace platform
