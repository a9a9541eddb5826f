#include "Controls.h"

#include "Text.h"

namespace platform {

std::string TControl::windowText() const {
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(handle_)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        ::GetWindowTextW(handle_, text.data(), static_cast<int>(text.size()))));
    return Utf8(text);
}

void TControl::setWindowText(const std::string& text) {
    ::SetWindowTextW(handle_, Wide(text).c_str());
}

}  // namespace platform
