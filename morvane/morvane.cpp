// The five exported operations. They return nothing and must never hurt the
// caller: no exception leaves them, and the library never exits or aborts.
#include "Morvane.h"

#include <cstdio>
#include <exception>

#include "morvane/display.h"
#include "morvane/settings.h"
#include "wire/printable.h"

namespace {

morvane::Display& display() {
    static morvane::Display instance;
    return instance;
}

template <class Operation>
void guarded(Operation&& operation) noexcept {
    try {
        operation();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "morvane: %s\n", wire::printable(error.what()).c_str());
    } catch (...) {
        std::fprintf(stderr, "morvane: unexpected failure\n");
    }
}

}  // namespace

extern "C" {

void LCD_Init(int32_t address) {
    guarded([&] { display().init(morvane::readSettings(address)); });
}

void LCD_Cls(void) {
    guarded([] { display().clear(); });
}

void LCD_Pos(int32_t address) {
    guarded([&] { display().moveTo(static_cast<std::uint8_t>(address)); });
}

void LCD_Print(const char* text) {
    if (text) {
        guarded([&] { display().print(text); });
    }
}

void LCD_Curseur(uint8_t flag) {
    guarded([&] { display().cursor(flag != 0); });
}

}  // extern "C"
