#include "Unit1.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cstdint>

#include "Application.h"
#include "Clock.h"
#include "DateTimeText.h"
#include "DisplayText.h"
#include "Morvane.h"
#include "RegionalSettings.h"
#include "ui_Unit1.h"

using namespace std::chrono_literals;

TForm1* Form1 = nullptr;

namespace {

constexpr std::int32_t kDisplayAddress = 112;
constexpr std::int32_t kFirstLine = 0;
constexpr std::int32_t kSecondLine = 64;

// The cursor state last sent to the display.
std::uint8_t CursorFlag;

// How long the clock line written last was: a shorter one is padded to it, so
// that no character of the earlier line stays behind the new one.
std::size_t ClockLineLength = 0;

const QString kClockGap = "     ";

}  // namespace

TForm1::TForm1() {
    LoadLayout<Ui::TForm1>();
    Button1 = Find<QPushButton>("Button1");
    Button2 = Find<QPushButton>("Button2");
    Edit1 = Find<QLineEdit>("Edit1");
    Label1 = Find<QLabel>("Label1");
    Button3 = Find<QPushButton>("Button3");
    Button4 = Find<QPushButton>("Button4");
    Button5 = Find<QPushButton>("Button5");
    Button6 = Find<QPushButton>("Button6");
    Button7 = Find<QPushButton>("Button7");
    Timer1 = MakeTimer("Timer1");
    Timer1->SetInterval(20000ms);

    OnCreate(&TForm1::FormCreate);
    OnClick(Button1, &TForm1::Button1Click);
    OnClick(Button2, &TForm1::Button2Click);
    OnClick(Button3, &TForm1::Button3Click);
    OnClick(Button4, &TForm1::Button4Click);
    OnClick(Button5, &TForm1::Button5Click);
    OnClick(Button6, &TForm1::Button6Click);
    OnClick(Button7, &TForm1::Button7Click);
    OnTimer(Timer1, &TForm1::Timer1Timer);
}

void TForm1::Button1Click(QObject*) {
    platform::PostQuitRequest(0);
}

void TForm1::FormCreate(QObject*) {
    LCD_Init(kDisplayAddress);
    CursorFlag = 0;
    ClockLineLength = 0;  // the display was just cleared
}

void TForm1::Button2Click(QObject*) {
    LCD_Cls();
}

void TForm1::Button3Click(QObject*) {
    const std::string text = platform::CodePageText(Edit1->text());
    LCD_Print(text.c_str());
}

void TForm1::Button6Click(QObject*) {
    LCD_Pos(kFirstLine);
}

void TForm1::Button4Click(QObject*) {
    LCD_Pos(kSecondLine);
}

void TForm1::Button5Click(QObject*) {
    CursorFlag ^= 1;
    LCD_Curseur(CursorFlag);
}

void TForm1::Button7Click(QObject*) {
    if (Timer1->Enabled()) {
        Timer1->SetEnabled(false);
        Button7->setText("Auto");
        return;
    }
    Timer1->SetEnabled(true);
    Button7->setText("Stop");
    Timer1Timer(Timer1);
}

void TForm1::Timer1Timer(QObject*) {
    LCD_Pos(kFirstLine);
    const std::tm now = platform::LocalNow();  // one reading: date and time of one instant
    const platform::RegionalSettings& settings = platform::CurrentRegionalSettings();
    std::string line = platform::CodePageText(platform::DateText(settings, now) + kClockGap +
                                              platform::TimeText(settings, now));
    if (line.size() < ClockLineLength) {
        line.resize(ClockLineLength, ' ');
    }
    ClockLineLength = line.size();
    LCD_Print(line.c_str());
}
