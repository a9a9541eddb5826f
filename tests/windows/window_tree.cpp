// Reads and works a top-level window of another program, by its caption:
//   window_tree list CAPTION            the window and its focus, then its
//                                       children in tab (z-)order, one a line
//   window_tree settext CAPTION ID TEXT puts TEXT into the child with that id
// Positions are in the window's client area, in pixels. Exit code 1 if no such window.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::string utf8(const std::wstring& wide) {
    if (wide.empty()) {
        return {};
    }
    std::string text(
        static_cast<std::size_t>(::WideCharToMultiByte(
            CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr)),
        '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(),
                          static_cast<int>(text.size()), nullptr, nullptr);
    return text;
}

std::wstring textOf(HWND window) {
    wchar_t text[512];
    // WM_GETTEXT, not GetWindowText: another process's controls answer it.
    const LRESULT length = ::SendMessageW(window, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text));
    return std::wstring(text, static_cast<std::size_t>(length));
}

std::wstring classOf(HWND window) {
    wchar_t name[64];
    return std::wstring(name, static_cast<std::size_t>(::GetClassNameW(window, name, 64)));
}

void list(HWND form) {
    RECT outer{};
    ::GetWindowRect(form, &outer);
    const LONG style = ::GetWindowLongW(form, GWL_STYLE);
    std::printf("window %ld %ld %ld %ld%s%s%s%s\n", outer.left, outer.top, outer.right - outer.left,
                outer.bottom - outer.top, style & WS_SYSMENU ? " sysmenu" : "",
                style & WS_MINIMIZEBOX ? " minimize" : "",
                style & WS_MAXIMIZEBOX ? " maximize" : "", style & WS_THICKFRAME ? " sizable" : "");
    GUITHREADINFO thread{};
    thread.cbSize = sizeof thread;
    ::GetGUIThreadInfo(::GetWindowThreadProcessId(form, nullptr), &thread);
    std::printf("focus %d\n", thread.hwndFocus ? ::GetDlgCtrlID(thread.hwndFocus) : 0);
    for (HWND child = ::GetWindow(form, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        RECT r{};
        ::GetWindowRect(child, &r);
        ::MapWindowPoints(nullptr, form, reinterpret_cast<POINT*>(&r), 2);
        const LONG childStyle = ::GetWindowLongW(child, GWL_STYLE);
        const bool button = classOf(child) == L"Button";
        const LONG type = childStyle & BS_TYPEMASK;
        std::printf("%d %s %ld %ld %ld %ld %s%s %s\n", ::GetDlgCtrlID(child),
                    utf8(classOf(child)).c_str(), r.left, r.top, r.right - r.left, r.bottom - r.top,
                    childStyle & WS_TABSTOP ? "tab" : "-",
                    button && type == BS_DEFPUSHBUTTON ? ",default" : "",
                    utf8(textOf(child)).c_str());
    }
}

}  // namespace

int main() {
    int argc = 0;
    wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    if (argc < 3) {
        std::fprintf(stderr, "usage: window_tree list|settext CAPTION [ID TEXT]\n");
        return 2;
    }
    const std::wstring command = argv[1];
    HWND form = ::FindWindowW(nullptr, argv[2]);
    if (!form) {
        return 1;
    }
    if (command == L"list") {
        list(form);
    } else if (command == L"settext" && argc == 5) {
        HWND child = ::GetDlgItem(form, static_cast<int>(std::wcstol(argv[3], nullptr, 10)));
        if (!child || !::SendMessageW(child, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(argv[4]))) {
            return 1;
        }
    } else {
        return 2;
    }
    std::fflush(stdout);
    return 0;
}
