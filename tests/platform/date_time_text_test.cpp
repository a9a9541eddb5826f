#include "DateTimeText.h"
#include "LocaleFormats.h"

#include "civil_time.h"

#include <gtest/gtest.h>

#include <clocale>

namespace {

using platform::RegionalSettings;

using testing_support::civilTime;
constexpr auto at = civilTime;

RegionalSettings european() {
    RegionalSettings s;
    s.shortDatePattern = "dd/mm/yyyy";
    s.hourLeadingZero = true;
    return s;
}

RegionalSettings american() {
    RegionalSettings s;
    s.twelveHour = true;
    s.am = "AM";
    s.pm = "PM";
    return s;
}

TEST(ClockText, TheExampleLineIs23Characters) {
    const std::tm t = at(2024, 7, 14, 9, 5, 30);
    const std::string line = DateText(european(), t) + "     " + TimeText(european(), t);
    EXPECT_EQ(line, "14/07/2024     09:05:30");
    EXPECT_EQ(line.size(), 23u);
}

struct TimeCase {
    const char* name;
    RegionalSettings settings;
    std::tm instant;
    const char* text;
};

void PrintTo(const TimeCase& c, std::ostream* os) {
    *os << c.name;
}

class Time : public ::testing::TestWithParam<TimeCase> {};

TEST_P(Time, FollowsTheSettings) {
    EXPECT_EQ(TimeText(GetParam().settings, GetParam().instant), GetParam().text);
}

RegionalSettings germanTwelveHour() {
    RegionalSettings s = american();
    s.hourLeadingZero = true;
    s.timeSeparator = ".";
    s.am = "vorm.";
    s.pm = "nachm.";
    return s;
}

INSTANTIATE_TEST_SUITE_P(
    Clocks, Time,
    ::testing::Values(
        TimeCase{"h24_midnight", european(), at(2024, 1, 1, 0, 0, 0), "00:00:00"},
        TimeCase{"h24_late", european(), at(2024, 1, 1, 23, 59, 59), "23:59:59"},
        TimeCase{"h24_without_zero", RegionalSettings{}, at(2024, 1, 1, 7, 8, 9), "7:08:09"},
        TimeCase{"h12_midnight_is_12_am", american(), at(2024, 1, 1, 0, 0, 0), "12:00:00 AM"},
        TimeCase{"h12_noon_is_12_pm", american(), at(2024, 1, 1, 12, 0, 0), "12:00:00 PM"},
        TimeCase{"h12_one_pm_without_zero", american(), at(2024, 1, 1, 13, 0, 19), "1:00:19 PM"},
        TimeCase{"h12_default_designators",
                 [] {
                     RegionalSettings s;
                     s.twelveHour = true;
                     return s;
                 }(),
                 at(2024, 1, 1, 9, 30, 0), "9:30:00 am"},
        TimeCase{"h12_separator_and_designators", germanTwelveHour(), at(2024, 1, 1, 14, 5, 0),
                 "02.05.00 nachm."}),
    [](const ::testing::TestParamInfo<TimeCase>& info) { return info.param.name; });

// The C locale's 12-hour format.
constexpr const char* kTwelveHourFormat = "%I:%M:%S %p";

struct FormatCase {
    const char* dateFormat;
    const char* timeFormat;
    const char* date;  // for 2024-07-04 13:05:09
    const char* time;
    const char* twelveHourFormat = kTwelveHourFormat;  // what %r stands for
};

TEST(Formats, FromTheLocalesDateAndTimeFormats) {
    for (const FormatCase& c : std::initializer_list<FormatCase>{
             {"%m/%d/%y", "%H:%M:%S", "07/04/24", "13:05:09"},  // C
             {"%m/%d/%Y", "%r", "07/04/2024", "01:05:09 pm"},   // en_US, designators unset
             {"%d/%m/%y", "%T", "04/07/24", "13:05:09"},        // en_GB
             {"%d.%m.%Y", "%T", "04.07.2024", "13:05:09"},      // de_DE
             {"%Y-%m-%d", "%k.%M.%S", "2024-07-04", "13.05.09"},
             {"%D", "%l:%M:%S %p", "07/04/24", "1:05:09 pm"},
             {"%e/%m/%Y", "%I.%M", "4/07/2024", "01.05.09 pm"},
             {"", "", "7/4/24", "13:05:09"},  // nothing given: m/d/yy, h:mm:ss
             {"%D", "%r", "07/04/24", "1.05.09 pm", "%l.%M.%S %p"},  // the locale's %r
             {"%D", "x%r", "07/04/24", "01:05:09 pm", ""},           // no 12-hour format: the C one
         }) {
        RegionalSettings s;
        platform::ApplyDateFormat(s, c.dateFormat, c.twelveHourFormat);
        platform::ApplyTimeFormat(s, c.timeFormat, c.twelveHourFormat);
        const std::tm t = at(2024, 7, 4, 13, 5, 9);
        EXPECT_EQ(DateText(s, t), c.date) << c.dateFormat;
        EXPECT_EQ(TimeText(s, t), c.time) << c.timeFormat;
    }
}

TEST(Formats, LiteralTextAndOtherConversionsStay) {
    std::setlocale(LC_ALL, "C.UTF-8");
    RegionalSettings s;
    platform::ApplyDateFormat(s, "%Y年%m月%d日", kTwelveHourFormat);
    EXPECT_EQ(DateText(s, at(2024, 7, 4, 0, 0, 0)), "2024年07月04日");
}

}  // namespace
