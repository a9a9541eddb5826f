#include "LocaleCharset.h"

#include <windows.h>

#include "Text.h"

namespace platform {

// The C run-time library's text is in the ANSI code page.
std::string FromLocaleCharset(std::string_view text) {
    if (text.empty()) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    std::wstring wide(
        static_cast<std::size_t>(::MultiByteToWideChar(CP_ACP, 0, text.data(), size, nullptr, 0)),
        L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, text.data(), size, wide.data(), static_cast<int>(wide.size()));
    return Utf8(wide);
}

}  // namespace platform
