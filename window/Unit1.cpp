#include "Unit1.h"

#include <cstdint>
#include <string>

#include "Application.h"
#include "Clock.h"
#include "DateTimeText.h"
#include "DisplayText.h"
#include "Morvane.h"
#include "RegionalSettings.h"
#include "Unit1Layout.h"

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

const std::string kClockGap = "     ";

}  // namespace

TForm1::TForm1() {
    LoadLayout(Unit1Layout);
    Button1 = Find<platform::TButton>("Button1");
    Button2 = Find<platform::TButton>("Button2");
    Edit1 = Find<platform::TEdit>("Edit1");
    Label1 = Find<platform::TLabel>("Label1");
    Button3 = Find<platform::TButton>("Button3");
    Button4 = Find<platform::TButton>("Button4");
    Button5 = Find<platform::TButton>("Button5");
    Button6 = Find<platform::TButton>("Button6");
    Button7 = Find<platform::TButton>("Button7");
    Timer1 = Find<platform::TTimer>("Timer1");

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

void TForm1::Button1Click(platform::TObject*) {
    platform::PostQuitRequest(0);
}

void TForm1::FormCreate(platform::TObject*) {
    LCD_Init(kDisplayAddress);
    CursorFlag = 0;
    ClockLineLength = 0;  // the display was just cleared
}

void TForm1::Button2Click(platform::TObject*) {
    LCD_Cls();
}

void TForm1::Button3Click(platform::TObject*) {
    const std::string text = platform::CodePageText(Edit1->Text());
    LCD_Print(text.c_str());
}

void TForm1::Button6Click(platform::TObject*) {
    LCD_Pos(kFirstLine);
}

void TForm1::Button4Click(platform::TObject*) {
    LCD_Pos(kSecondLine);
}

void TForm1::Button5Click(platform::TObject*) {
    CursorFlag ^= 1;
    LCD_Curseur(CursorFlag);
}

void TForm1::Button7Click(platform::TObject*) {
    if (Timer1->Enabled()) {
        Timer1->SetEnabled(false);
        Button7->SetCaption("Auto");
        return;
    }
    Timer1->SetEnabled(true);
    Button7->SetCaption("Stop");
    Timer1Timer(Timer1);
}

void TForm1::Timer1Timer(platform::TObject*) {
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
