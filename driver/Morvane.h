// The display driver library: five operations on a character LCD.
// Every call returns nothing; a failure inside the library is not the caller's concern.
#pragma once

#include <stdint.h>

// 32-bit Windows programs (C, Delphi, Visual Basic) call such a library with
// __stdcall; elsewhere there is one convention.
#if defined(_WIN32) && !defined(MORVANE_CALL)
#define MORVANE_CALL __stdcall
#elif !defined(MORVANE_CALL)
#define MORVANE_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Initialises the display at the given 8-bit bus address (112 = 0x70, the 7-bit slave 0x38).
void MORVANE_CALL LCD_Init(int32_t address);
// Clears the display and moves to its first character.
void MORVANE_CALL LCD_Cls(void);
// Moves to a display address: 0 is the first line's start, 64 the second's.
void MORVANE_CALL LCD_Pos(int32_t address);
// Shows a zero-terminated text from the current address on, byte for byte.
void MORVANE_CALL LCD_Print(const char* text);
// Switches the cursor: on when flag is not 0.
void MORVANE_CALL LCD_Curseur(uint8_t flag);

#ifdef __cplusplus
}
#endif
