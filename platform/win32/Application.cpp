#include "Application.h"

namespace platform {

// Windows draws the window at the screen's own density; the form scales its
// layout from 96 dpi itself.
TApplication::TApplication(int&, char**) {
    ::SetProcessDPIAware();
}

int TApplication::Run() {
    HWND main = forms_.empty() ? nullptr : forms_.front()->Handle();
    if (main) {
        ::ShowWindow(main, SW_SHOW);
        ::UpdateWindow(main);
    }
    MSG message{};
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        // Tab, the arrows and Alt+mnemonic as a dialog has them.
        if (main && ::IsDialogMessageW(main, &message)) {
            continue;
        }
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}

void PostQuitRequest(int code) {
    ::PostQuitMessage(code);
}

}  // namespace platform
