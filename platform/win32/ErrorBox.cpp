#include "ErrorBox.h"

#include <windows.h>

#include "Text.h"

namespace platform {

namespace {

// The application's default title: the program file's name without ".exe".
std::wstring programTitle() {
    wchar_t path[MAX_PATH];
    const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring name(path, length);
    name.erase(0, name.find_last_of(L"\\/") + 1);
    if (name.size() > 4 && ::lstrcmpiW(name.c_str() + name.size() - 4, L".exe") == 0) {
        name.resize(name.size() - 4);
    }
    return name;
}

}  // namespace

void ShowErrorBox(const std::string& message) {
    ::MessageBoxW(::GetActiveWindow(), Wide(message).c_str(), programTitle().c_str(),
                  MB_OK | MB_ICONERROR);
}

}  // namespace platform
