// A drop-in libmorvane.so.1 that appends each call, one line, to $MORVANE_RECORD.
// Built once whole and once without LCD_Curseur, to see the loader refuse it.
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
    if (std::FILE* file = std::fopen(path, "a")) {
        va_list args;
        va_start(args, format);
        std::vfprintf(file, format, args);
        va_end(args);
        std::fclose(file);
    }
}

}  // namespace

extern "C" {

void LCD_Init(int32_t address) {
    record("LCD_Init %" PRId32 "\n", address);
}
void LCD_Cls(void) {
    record("LCD_Cls\n");
}
void LCD_Pos(int32_t address) {
    record("LCD_Pos %" PRId32 "\n", address);
}
void LCD_Print(const char* text) {
    record("LCD_Print %s\n", text);
}
#ifndef WITHOUT_CURSEUR
void LCD_Curseur(uint8_t flag) {
    record("LCD_Curseur %u\n", flag);
}
#endif

}  // extern "C"
