#include "Form.h"

#include <algorithm>

#include "RegionalSettings.h"
#include "Text.h"

namespace platform {

namespace {

constexpr wchar_t kClassName[] = L"TForm";
// Never IDOK (1) or IDCANCEL (2): IsDialogMessage sends those for Enter and Esc,
// which in a form without a default or cancel button do nothing.
constexpr int kFirstControlId = 100;
constexpr UINT_PTR kFirstTimerId = 1;
constexpr int kLayoutDpi = 96;

int screenDpi() {
    HDC screen = ::GetDC(nullptr);
    const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : kLayoutDpi;
}

HWND firstTabStop(HWND form) {
    for (HWND child = ::GetWindow(form, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        if ((::GetWindowLongW(child, GWL_STYLE) & WS_TABSTOP) && ::IsWindowVisible(child) &&
            ::IsWindowEnabled(child)) {
            return child;
        }
    }
    return nullptr;
}

}  // namespace

TForm::TForm() {
    static const ATOM registered = [] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = windowProcedure;
        windowClass.hInstance = ::GetModuleHandleW(nullptr);
        windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        windowClass.hIcon = ::LoadIconW(nullptr, IDI_APPLICATION);
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        windowClass.lpszClassName = kClassName;
        return ::RegisterClassExW(&windowClass);
    }();
    if (!registered) {
        throw std::runtime_error("Cannot register the form's window class");
    }
}

TForm::~TForm() {
    components_.clear();  // the timers are killed while the window is there
    if (handle_) {
        // Whatever its destruction still sends goes past the form, which is going.
        ::SetWindowLongPtrW(handle_, GWLP_USERDATA, 0);
        ::DestroyWindow(handle_);
    }
    if (font_) {
        ::DeleteObject(font_);
    }
}

void TForm::Created() {
    if (onCreate_) {
        Guarded(onCreate_);
    }
}

void TForm::LoadLayout(const FormLayout& layout) {
    const int dpi = screenDpi();
    const auto scale = [dpi](int pixels) { return ::MulDiv(pixels, dpi, kLayoutDpi); };
    DWORD style =
        WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_THICKFRAME | WS_CLIPCHILDREN;
    if (layout.maximizable) {
        style |= WS_MAXIMIZEBOX;
    }
    ::CreateWindowExW(WS_EX_CONTROLPARENT, kClassName, Wide(layout.caption).c_str(), style,
                      scale(layout.left), scale(layout.top), scale(layout.outerWidth),
                      scale(layout.outerHeight), nullptr, nullptr, ::GetModuleHandleW(nullptr),
                      this);
    if (!handle_) {
        throw std::runtime_error("Cannot create the window");
    }
    // Where the font is missing, Windows' font mapper gives its stand-in.
    font_ =
        ::CreateFontW(-::MulDiv(layout.fontPoints, dpi, 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE,
                      FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                      DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, Wide(layout.fontName).c_str());
    ::SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);

    // The tab order is the order of the children: those outside it first.
    std::vector<std::size_t> order(layout.controls.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return layout.controls[a].tabOrder < layout.controls[b].tabOrder;
    });
    for (const std::size_t i : order) {
        makeControl(layout.controls[i], kFirstControlId + static_cast<int>(i), dpi);
    }
    for (std::size_t i = 0; i < layout.timers.size(); ++i) {
        auto timer = std::make_unique<TTimer>(handle_, kFirstTimerId + i);
        timer->SetInterval(layout.timers[i].interval);
        names_[layout.timers[i].name] = timer.get();
        timers_[timer->Id()] = timer.get();
        components_.push_back(std::move(timer));
    }
}

void TForm::makeControl(const ControlLayout& control, int id, int dpi) {
    const auto scale = [dpi](int pixels) { return ::MulDiv(pixels, dpi, kLayoutDpi); };
    const wchar_t* windowClass = L"STATIC";
    DWORD style = WS_CHILD | WS_VISIBLE;
    DWORD extendedStyle = 0;
    switch (control.kind) {
        case ControlKind::Label:
            style |= SS_LEFT;
            break;
        case ControlKind::Edit:
            windowClass = L"EDIT";
            style |= WS_TABSTOP | ES_AUTOHSCROLL;
            extendedStyle = WS_EX_CLIENTEDGE;
            break;
        case ControlKind::Button:
            windowClass = L"BUTTON";
            // BS_NOTIFY: the focus's moves are told, so that the focused button alone
            // is the one Enter presses.
            style |= WS_TABSTOP | BS_PUSHBUTTON | BS_NOTIFY;
            break;
    }
    const std::wstring text = Wide(control.text);
    HWND window = ::CreateWindowExW(
        extendedStyle, windowClass, text.c_str(), style, scale(control.left), scale(control.top),
        scale(control.width), scale(control.height), handle_,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ::GetModuleHandleW(nullptr), nullptr);
    if (!window) {
        throw std::runtime_error(std::string("Cannot create ") + control.name + " (error " +
                                 std::to_string(::GetLastError()) + ")");
    }
    ::SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);

    std::unique_ptr<TControl> component;
    switch (control.kind) {
        case ControlKind::Label: {
            // Labels fit their text, whatever font stands in for the one asked for.
            HDC dc = ::GetDC(window);
            const HGDIOBJ before = ::SelectObject(dc, font_);
            SIZE size{};
            ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
            ::SelectObject(dc, before);
            ::ReleaseDC(window, dc);
            if (size.cx > scale(control.width)) {
                ::SetWindowPos(window, nullptr, 0, 0, size.cx, scale(control.height),
                               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            }
            component = std::make_unique<TLabel>(window);
            break;
        }
        case ControlKind::Edit:
            ::SendMessageW(window, EM_SETLIMITTEXT, 0, 0);  // no limit of its own: Windows' own
            component = std::make_unique<TEdit>(window);
            break;
        case ControlKind::Button: {
            auto button = std::make_unique<TButton>(window);
            buttons_[window] = button.get();
            component = std::move(button);
            break;
        }
    }
    names_[control.name] = component.get();
    components_.push_back(std::move(component));
}

LRESULT CALLBACK TForm::windowProcedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    TForm* form = nullptr;
    if (message == WM_NCCREATE) {
        form = static_cast<TForm*>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams);
        form->handle_ = window;
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
    } else {
        form = reinterpret_cast<TForm*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    }
    return form ? form->handle(message, w, l) : ::DefWindowProcW(window, message, w, l);
}

LRESULT TForm::handle(UINT message, WPARAM w, LPARAM l) {
    switch (message) {
        case WM_COMMAND:
            command(w, l);
            return 0;
        case WM_TIMER:
            if (const auto timer = timers_.find(w); timer != timers_.end()) {
                timer->second->Ticked();
            }
            return 0;
        case WM_ACTIVATE:
            activated(LOWORD(w) != WA_INACTIVE);
            return 0;
        case WM_NEXTDLGCTL: {  // IsDialogMessage's Tab; a dialog's own procedure would take it
            HWND next =
                l ? reinterpret_cast<HWND>(w) : ::GetNextDlgTabItem(handle_, ::GetFocus(), w != 0);
            if (next) {
                ::SetFocus(next);
                if (::SendMessageW(next, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) {
                    ::SendMessageW(next, EM_SETSEL, 0, -1);
                }
            }
            return 0;
        }
        case WM_SETTINGCHANGE:  // dates and times follow the system's regional settings
            if (l && ::lstrcmpiW(reinterpret_cast<const wchar_t*>(l), L"intl") == 0) {
                ReloadRegionalSettings();
            }
            break;
        case WM_CLOSE:  // the close box ends the program as a quit request does
            ::PostQuitMessage(0);
            return 0;
        default:
            break;
    }
    return ::DefWindowProcW(handle_, message, w, l);
}

// Enter and Esc come as IDOK and IDCANCEL from no control: nothing answers them.
void TForm::command(WPARAM w, LPARAM l) {
    HWND control = reinterpret_cast<HWND>(l);
    const auto button = buttons_.find(control);
    if (button == buttons_.end()) {
        return;
    }
    switch (HIWORD(w)) {
        case BN_CLICKED:
            button->second->Clicked();
            break;
        // The focused button is the one Enter presses, as in a dialog; then it is
        // an ordinary button again.
        case BN_SETFOCUS:
            ::SendMessageW(control, BM_SETSTYLE, BS_DEFPUSHBUTTON | BS_NOTIFY, TRUE);
            break;
        case BN_KILLFOCUS:
            ::SendMessageW(control, BM_SETSTYLE, BS_PUSHBUTTON | BS_NOTIFY, TRUE);
            break;
        default:
            break;
    }
}

// The focus comes back where it was; at first, to the first control of the tab order.
void TForm::activated(bool active) {
    if (!active) {
        if (HWND focus = ::GetFocus(); focus && ::IsChild(handle_, focus)) {
            focus_ = focus;
        }
        return;
    }
    HWND target = focus_ && ::IsWindow(focus_) ? focus_ : firstTabStop(handle_);
    if (target) {
        ::SetFocus(target);
    }
}

}  // namespace platform
