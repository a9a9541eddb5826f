#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <memory>

#include "Clock.h"
#include "LocaleFormats.h"
#include "RegionalSettings.h"
#include "civil_time.h"
#include "window_fixture.h"

using recording::Call;
using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::system_clock;

// A clock the tests set; each reading may move it on.
Clock::time_point testNow;
Clock::duration stepPerReading{};

Clock::time_point readTestClock() {
    const auto now = testNow;
    testNow += stepPerReading;
    return now;
}

Clock::time_point utc(int year, int month, int day, int hour, int minute, int second) {
    std::tm t = testing_support::civilTime(year, month, day, hour, minute, second);
    return Clock::from_time_t(::timegm(&t));
}

class ClockMode : public Window {
protected:
    void SetUp() override {
        Window::SetUp();
        testNow = utc(2024, 7, 14, 9, 5, 30);
        stepPerReading = {};
        platform::SetClockSource(readTestClock);
        recording::calls().clear();
    }
    void TearDown() override {
        platform::SetClockSource(nullptr);
        platform::ReloadRegionalSettings();  // the locale's own, whatever a test put in force
        Window::TearDown();
    }
    std::vector<std::string> printed() {
        std::vector<std::string> texts;
        for (const Call& call : recording::calls()) {
            if (call.operation == "LCD_Print") {
                texts.push_back(call.text);
            }
        }
        return texts;
    }
};

// The C locale: m/d/yy, and a 24-hour clock with leading zeros.
const Call kHome{"LCD_Pos", 0, {}};
const Call kMorningLine{"LCD_Print", 0, "07/14/24     09:05:30"};

TEST_F(ClockMode, SwitchingOnWritesAtOnceAndSwitchingOffWritesNothing) {
    Form1->Button7->click();
    EXPECT_EQ(recording::calls(), (std::vector<Call>{kHome, kMorningLine}));
    EXPECT_EQ(Form1->Button7->text(), "Stop");
    EXPECT_TRUE(Form1->Timer1->Enabled());

    recording::calls().clear();
    Form1->Button7->click();
    EXPECT_TRUE(recording::calls().empty());
    EXPECT_EQ(Form1->Button7->text(), "Auto");
    EXPECT_FALSE(Form1->Timer1->Enabled());
}

TEST_F(ClockMode, TicksComeThroughTheTimerAndWriteOverTheStart) {
    Form1->Timer1->SetInterval(30ms);  // the 20 s of the layout, shortened
    Form1->Button7->click();
    // A manual command in clock mode: works, and leaves the mode alone.
    Form1->Button3->click();
    EXPECT_EQ(Form1->Button7->text(), "Stop");
    recording::calls().clear();
    testNow += 20s;
    QTest::qWait(45);
    ASSERT_GE(recording::calls().size(), 2u);
    EXPECT_EQ(recording::calls()[0], kHome);
    EXPECT_EQ(recording::calls()[1], (Call{"LCD_Print", 0, "07/14/24     09:05:50"}));
}

// Mend: one reading of the clock gives date and time of one instant.
TEST_F(ClockMode, DateAndTimeComeFromOneInstant) {
    testNow = utc(2024, 12, 31, 23, 59, 59);
    stepPerReading = 1s;  // a second reading would already be in the new year
    Form1->Button7->click();
    EXPECT_EQ(printed(), std::vector<std::string>{"12/31/24     23:59:59"});
}

// Mend: a shorter clock line is padded, so no character of the one before stays.
TEST_F(ClockMode, AShorterLineCoversTheLongerOneBeforeIt) {
    platform::RegionalSettings settings = platform::CurrentRegionalSettings();
    settings.twelveHour = true;
    settings.hourLeadingZero = false;
    settings.am = "AM";
    settings.pm = "PM";
    platform::SetRegionalSettings(settings);  // a 12-hour clock without a leading zero

    testNow = utc(2024, 12, 31, 12, 59, 59);
    Form1->Button7->click();  // on: 12:59:59 PM
    Form1->Button7->click();  // off
    testNow = utc(2025, 1, 1, 13, 0, 19);
    Form1->Button7->click();  // on: 1/1/25 and 1:00:19 PM, both shorter

    EXPECT_EQ(printed(),
              (std::vector<std::string>{"12/31/24     12:59:59 PM", "01/01/25     1:00:19 PM "}));
}

// Mend: a refused timer leaves the clock off, and the next press tries again.
TEST_F(ClockMode, ARefusedTimerLeavesNoFalseState) {
    // A timer that lives in a thread with no event loop is one the platform refuses.
    // Out of the window, the timer is no longer freed with it: it is freed here, before its thread.
    QThread noEventLoop;
    const std::unique_ptr<platform::TTimer> detached(Form1->Timer1);
    detached->setParent(nullptr);
    detached->moveToThread(&noEventLoop);
    int boxes = 0;
    QString said;
    auto answerBoxes = [&] {
        QTimer::singleShot(0, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                ++boxes;
                said = box->text();
                box->accept();
            }
        });
    };
    for (int press = 1; press <= 2; ++press) {
        answerBoxes();
        Form1->Button7->click();
        EXPECT_EQ(boxes, press);
        EXPECT_EQ(said, "Not enough timers available");
        EXPECT_EQ(Form1->Button7->text(), "Auto");
        EXPECT_FALSE(Form1->Timer1->Enabled());
        EXPECT_TRUE(recording::calls().empty());
    }
}

}  // namespace

namespace {

TEST_F(ClockMode, ALocaleChangeRereadsTheRegionalSettings) {
    platform::RegionalSettings elsewhere;
    elsewhere.shortDatePattern = "yyyy";  // as if the settings had been read in another locale
    platform::SetRegionalSettings(elsewhere);
    QEvent change(QEvent::LocaleChange);
    QApplication::sendEvent(Form1, &change);
    EXPECT_EQ(platform::CurrentRegionalSettings().shortDatePattern,
              platform::RegionalSettingsFromLocale().shortDatePattern);
    Form1->Button7->click();
    EXPECT_EQ(printed(), std::vector<std::string>{"07/14/24     09:05:30"});
}

}  // namespace
