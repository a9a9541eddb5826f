// A stand-in Morvane.dll that appends each call, one line, to %MORVANE_RECORD%
// (LCD_Print's text as its bytes). LCD_Init also says how many of the calling
// thread's windows are visible at that moment. Built once whole, and once
// without LCD_Curseur to see the imports' check fail.
#include <windows.h>

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "Morvane.h"

namespace {

void record(const char* format, ...) __attribute__((format(printf, 1, 2)));

void record(const char* format, ...) {
    const char* path = std::getenv("MORVANE_RECORD");
    if (!path) {
        return;
    }
    if (std::FILE* file = std::fopen(path, "ab")) {
        va_list args;
        va_start(args, format);
        std::vfprintf(file, format, args);
        va_end(args);
        std::fclose(file);
    }
}

BOOL CALLBACK countVisible(HWND window, LPARAM count) {
    if (::IsWindowVisible(window)) {
        ++*reinterpret_cast<int*>(count);
    }
    return TRUE;
}

}  // namespace

extern "C" {

void MORVANE_CALL LCD_Init(int32_t address) {
    int visible = 0;
    ::EnumThreadWindows(::GetCurrentThreadId(), countVisible, reinterpret_cast<LPARAM>(&visible));
    record("LCD_Init %" PRId32 " visible=%d\n", address, visible);
}
void MORVANE_CALL LCD_Cls(void) {
    record("LCD_Cls\n");
}
void MORVANE_CALL LCD_Pos(int32_t address) {
    record("LCD_Pos %" PRId32 "\n", address);
}
void MORVANE_CALL LCD_Print(const char* text) {
    record("LCD_Print %s\n", text);
}
#ifndef WITHOUT_CURSEUR
void MORVANE_CALL LCD_Curseur(uint8_t flag) {
    record("LCD_Curseur %u\n", flag);
}
#endif

}  // extern "C"
