#include "DisplayText.h"

#include <windows.h>

#include <algorithm>

#include "Text.h"

namespace platform {

namespace {

char defaultCharacter() {
    CPINFO info{};
    return ::GetCPInfo(CP_ACP, &info) ? static_cast<char>(info.DefaultChar[0]) : '?';
}

}  // namespace

std::string CodePageText(std::string_view text) {
    std::wstring wide = Wide(text);
    if (wide.empty()) {
        return {};
    }
    std::replace(wide.begin(), wide.end(), L'\0', static_cast<wchar_t>(defaultCharacter()));
    const int size = static_cast<int>(wide.size());
    std::string bytes(
        static_cast<std::size_t>(::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(),
                                                       size, nullptr, 0, nullptr, nullptr)),
        '\0');
    ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), size, bytes.data(),
                          static_cast<int>(bytes.size()), nullptr, nullptr);
    return bytes;
}

}  // namespace platform
