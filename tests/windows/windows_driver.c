/* Windows programs the end-to-end cases need beside hello_lcd:
 *   windows_driver unload TEXT    binds Morvane.dll at run time, prints TEXT,
 *                                 unloads it with FreeLibrary and returns;
 *                                 5 when it was unloaded indeed
 *   windows_driver long N         prints N characters and returns
 *   windows_driver exitprocess TEXT  prints TEXT and ends through ExitProcess,
 *                                 past the C runtime's exit handlers
 *   windows_driver hold SECONDS   holds the display's named mutex (127.0.0.1,
 *                                 port 7840, 0x38) that long, as a program
 *                                 stopped in the middle of an operation does */
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "Morvane.h"

typedef void(__stdcall* Init)(int32_t);
typedef void(__stdcall* Print)(const char*);

static int unload(const char* text) {
    HMODULE library = LoadLibraryA("Morvane.dll");
    if (!library) {
        return 3;
    }
    Init init = (Init)(void*)GetProcAddress(library, "LCD_Init");
    Print print = (Print)(void*)GetProcAddress(library, "LCD_Print");
    if (!init || !print) {
        return 4;
    }
    init(0x70);
    print(text);
    FreeLibrary(library);
    return GetModuleHandleA("Morvane.dll") ? 0 : 5;
}

static int printLong(int count) {
    char* text = malloc((size_t)count + 1);
    memset(text, 'x', (size_t)count);
    text[count] = '\0';
    LCD_Init(0x70);
    LCD_Print(text);
    free(text);
    return 0;
}

static int exitProcess(const char* text) {
    LCD_Init(0x70);
    LCD_Print(text);
    ExitProcess(0);
}

static int hold(int seconds) {
    HANDLE mutex = CreateMutexA(NULL, FALSE, "Local\\morvane-tcp-127.0.0.1-7840-0x38");
    if (!mutex || WaitForSingleObject(mutex, INFINITE) != WAIT_OBJECT_0) {
        return 3;
    }
    printf("held\n");
    fflush(stdout);
    Sleep((DWORD)seconds * 1000);
    ReleaseMutex(mutex);
    return 0;
}

int main(int argc, char** argv) {
    if (argc == 3 && strcmp(argv[1], "unload") == 0) {
        return unload(argv[2]);
    }
    if (argc == 3 && strcmp(argv[1], "long") == 0) {
        return printLong(atoi(argv[2]));
    }
    if (argc == 3 && strcmp(argv[1], "exitprocess") == 0) {
        return exitProcess(argv[2]);
    }
    if (argc == 3 && strcmp(argv[1], "hold") == 0) {
        return hold(atoi(argv[2]));
    }
    fprintf(stderr,
            "usage: windows_driver unload TEXT | long N | exitprocess TEXT | hold SECONDS\n");
    return 2;
}
