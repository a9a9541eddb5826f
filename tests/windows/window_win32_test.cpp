// The window on Win32, in process: the five operations recorded, the window's
// messages sent as Windows sends them, the error box answered from another thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "Application.h"
#include "DisplayText.h"
#include "LocaleFormats.h"
#include "RegionalSettings.h"
#include "Text.h"
#include "Unit1.h"
#include "recording_driver.h"

using recording::Call;
using namespace std::chrono_literals;

namespace {

platform::TApplication* application = nullptr;

const Call kInit{"LCD_Init", 112, {}};

// Sends the form what a button's click makes Windows send it.
void click(platform::TButton* button) {
    ::SendMessageW(Form1->Handle(), WM_COMMAND,
                   MAKEWPARAM(::GetDlgCtrlID(button->Handle()), BN_CLICKED),
                   reinterpret_cast<LPARAM>(button->Handle()));
}

bool quitRequested(int* code) {
    MSG message;
    if (::PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        *code = static_cast<int>(message.wParam);
        return true;
    }
    return false;
}

// Answers every message box of this process with OK, noting its title and text.
class ErrorBoxes {
public:
    ErrorBoxes() : thread_([this] { answer(); }) {}
    ~ErrorBoxes() {
        stop_ = true;
        thread_.join();
    }
    struct Seen {
        int count = 0;
        std::wstring title, text;
    };
    Seen seen() {
        std::lock_guard lock(mutex_);
        return seen_;
    }

private:
    static BOOL CALLBACK visit(HWND window, LPARAM self) {
        DWORD process = 0;
        ::GetWindowThreadProcessId(window, &process);
        wchar_t name[16];
        if (process == ::GetCurrentProcessId() && ::IsWindowVisible(window) &&
            ::GetClassNameW(window, name, 16) && std::wstring(name) == L"#32770") {
            reinterpret_cast<ErrorBoxes*>(self)->answer(window);
        }
        return TRUE;
    }
    void answer(HWND box) {
        wchar_t title[256], text[256];
        ::GetWindowTextW(box, title, 256);
        ::GetDlgItemTextW(box, 0xFFFF, text, 256);  // a message box's text
        {
            std::lock_guard lock(mutex_);
            ++seen_.count;
            seen_.title = title;
            seen_.text = text;
        }
        ::SendMessageW(box, WM_COMMAND, IDOK, 0);
    }
    void answer() {
        while (!stop_) {
            ::EnumWindows(visit, reinterpret_cast<LPARAM>(this));
            std::this_thread::sleep_for(10ms);
        }
    }

    std::mutex mutex_;
    Seen seen_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

class Window : public ::testing::Test {
protected:
    void SetUp() override {
        recording::calls().clear();
        recording::onCall() = nullptr;
        application->CreateForm(Form1);
    }
    void TearDown() override {
        platform::SetTimerStarter(nullptr);
        platform::ReloadRegionalSettings();
        recording::onCall() = nullptr;
        Form1->Timer1->SetEnabled(false);
    }
};

TEST_F(Window, CreationInitialisesTheDisplayOnceBeforeTheWindowIsShown) {
    EXPECT_EQ(recording::calls(), std::vector<Call>{kInit});
    EXPECT_FALSE(::IsWindowVisible(Form1->Handle()));
}

// Mend: a refused timer leaves the clock off, and the next press tries again.
UINT_PTR WINAPI refuse(HWND, UINT_PTR, UINT, TIMERPROC) {
    return 0;
}

TEST_F(Window, ARefusedTimerIsSaidInTheErrorBoxAndThePressEndsThere) {
    platform::SetTimerStarter(refuse);
    recording::calls().clear();
    ErrorBoxes boxes;
    for (int press = 1; press <= 2; ++press) {
        click(Form1->Button7);
        const ErrorBoxes::Seen seen = boxes.seen();
        EXPECT_EQ(seen.count, press);
        EXPECT_EQ(seen.text, L"Not enough timers available");
        EXPECT_EQ(seen.title, L"window_win32_test");  // the program file's name without ".exe"
        EXPECT_EQ(Form1->Button7->Caption(), "Auto");
        EXPECT_FALSE(Form1->Timer1->Enabled());
        EXPECT_TRUE(recording::calls().empty());
    }
    platform::SetTimerStarter(nullptr);  // Windows gives one again
    click(Form1->Button7);
    EXPECT_TRUE(Form1->Timer1->Enabled());
    EXPECT_EQ(Form1->Button7->Caption(), "Stop");
    ASSERT_EQ(recording::calls().size(), 2u);
    EXPECT_EQ(recording::calls()[0], (Call{"LCD_Pos", 0, {}}));
    EXPECT_EQ(boxes.seen().count, 2);
}

TEST_F(Window, AnErrorInAHandlerIsShownAndTheProgramGoesOn) {
    recording::onCall() = [](const Call& call) {
        if (call.operation == "LCD_Cls") {
            throw std::runtime_error("the bus is on fire");
        }
    };
    ErrorBoxes boxes;
    click(Form1->Button2);
    EXPECT_EQ(boxes.seen().text, L"the bus is on fire");
    click(Form1->Button6);
    EXPECT_EQ(recording::calls(),
              (std::vector<Call>{kInit, {"LCD_Cls", 0, {}}, {"LCD_Pos", 0, {}}}));
}

TEST_F(Window, TheTimerTicksThroughTheWindowsMessages) {
    Form1->Timer1->SetInterval(30ms);
    click(Form1->Button7);
    recording::calls().clear();
    const auto end = std::chrono::steady_clock::now() + 2s;
    MSG message;
    while (recording::calls().size() < 2 && std::chrono::steady_clock::now() < end) {
        if (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            ::DispatchMessageW(&message);
        }
    }
    ASSERT_GE(recording::calls().size(), 2u);
    EXPECT_EQ(recording::calls()[0], (Call{"LCD_Pos", 0, {}}));
    EXPECT_EQ(recording::calls()[1].operation, "LCD_Print");
}

TEST_F(Window, QuitteAndTheCloseBoxPostAQuitRequestWithCodeZero) {
    int code = -1;
    click(Form1->Button1);
    EXPECT_TRUE(quitRequested(&code));
    EXPECT_EQ(code, 0);
    code = -1;
    ::SendMessageW(Form1->Handle(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(quitRequested(&code));
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(::IsWindow(Form1->Handle()));  // destroyed with the application, not here
    EXPECT_EQ(recording::calls(), std::vector<Call>{kInit});
}

// IsDialogMessage sends IDOK for Enter and IDCANCEL for Esc where no button has the focus.
TEST_F(Window, EnterAndEscapeWithoutAFocusedButtonDoNothing) {
    for (const WPARAM id : {IDOK, IDCANCEL}) {
        ::SendMessageW(Form1->Handle(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    }
    int code = -1;
    EXPECT_FALSE(quitRequested(&code));
    EXPECT_EQ(recording::calls(), std::vector<Call>{kInit});
    for (HWND child = ::GetWindow(Form1->Handle(), GW_CHILD); child;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        const int id = ::GetDlgCtrlID(child);
        EXPECT_TRUE(id != IDOK && id != IDCANCEL) << id;
    }
}

TEST_F(Window, ItsFontIsMsSansSerif8Points) {
    auto font = reinterpret_cast<HFONT>(::SendMessageW(Form1->Button1->Handle(), WM_GETFONT, 0, 0));
    ASSERT_NE(font, nullptr);
    LOGFONTW asked{};
    ::GetObjectW(font, sizeof asked, &asked);
    EXPECT_EQ(std::wstring(asked.lfFaceName), L"MS Sans Serif");
    HDC screen = ::GetDC(nullptr);
    const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
    // What Windows made of it: the face itself where it is installed (the prefix has Wine's).
    const HGDIOBJ before = ::SelectObject(screen, font);
    wchar_t face[LF_FACESIZE];
    ::GetTextFaceW(screen, LF_FACESIZE, face);
    ::SelectObject(screen, before);
    ::ReleaseDC(nullptr, screen);
    EXPECT_EQ(asked.lfHeight, -::MulDiv(8, dpi, 72));  // 11 pixels at 96 dpi
    EXPECT_EQ(std::wstring(face), L"MS Sans Serif");
}

TEST_F(Window, ASettingChangeOfIntlRereadsTheRegionalSettings) {
    platform::RegionalSettings elsewhere;
    elsewhere.shortDatePattern = "yyyy";  // as if read in another locale
    platform::SetRegionalSettings(elsewhere);
    ::SendMessageW(Form1->Handle(), WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"Environment"));
    EXPECT_EQ(platform::CurrentRegionalSettings().shortDatePattern, "yyyy");
    ::SendMessageW(Form1->Handle(), WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"intl"));
    EXPECT_EQ(platform::CurrentRegionalSettings().shortDatePattern,
              platform::RegionalSettingsFromLocale().shortDatePattern);
    EXPECT_NE(platform::CurrentRegionalSettings().shortDatePattern, "yyyy");
}

// Code page 1252, the ANSI code page of a Western locale.
TEST(DisplayText, IsTheAnsiCodePageByteForByte) {
    ASSERT_EQ(::GetACP(), 1252u);
    struct Case {
        const char* utf8;
        std::string bytes;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"Entrez le texte", "Entrez le texte"},
             {"Déjà", "D\xE9j\xE0"},
             {"Ω€x", "?\x80x"},  // what it lacks: its default character
             {"\xC4\x81", "?"},  // ā, not the "best fit" a
             {"", ""},
         }) {
        EXPECT_EQ(platform::CodePageText(c.utf8), c.bytes) << c.utf8;
    }
    EXPECT_EQ(platform::CodePageText(std::string("a\0b", 3)), "a?b");
}

TEST(DatePattern, FromWindowsShortDatePatterns) {
    struct Case {
        const wchar_t* pattern;
        const wchar_t* separator;
        const char* clockPattern;
    };
    for (const Case& c : std::initializer_list<Case>{
             {L"dd/MM/yyyy", L"/", "dd/mm/yyyy"},  // fr-FR
             {L"dd.MM.yyyy", L".", "dd/mm/yyyy"},  // de-DE
             {L"M/d/yyyy", L"/", "m/d/yyyy"},      // en-US
             {L"yyyy-MM-dd", L"-", "yyyy/mm/dd"},
             {L"d/M/yy", L"/", "d/m/yy"},
             {L"'le' d/M/y", L"/", "\"le \"d/m/yy"},  // quoted text, y as yy
             {L"dd MMM yyyy", L"/", "dd\" \"%b\" \"yyyy"},
             {L"yyyy'年'M'月'd'日'", L"/", "yyyy\"年\"m\"月\"d\"日\""},
         }) {
        EXPECT_EQ(platform::DatePatternFromWindows(c.pattern, c.separator), c.clockPattern)
            << platform::Utf8(c.pattern);
    }
}

}  // namespace

int main(int argc, char** argv) {
    platform::TApplication app(argc, argv);
    application = &app;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
