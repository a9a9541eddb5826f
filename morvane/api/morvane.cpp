// The five exported operations. Each puts its work, its arguments copied, in
// the library's queue and returns: none waits for the bus (a print waits only
// while more than a mebibyte of text does). They return nothing and must never
// hurt the caller: no exception leaves them, and the library never exits or aborts.
#include "Morvane.h"

#include "morvane/api/guarded.h"
#include "morvane/api/process_worker.h"
#include "morvane/finding/settings.h"

using morvane::processWorker;
using morvane::Work;

extern "C" {

void MORVANE_CALL LCD_Init(int32_t address) {
    morvane::guarded([&] {
        morvane::stayLoaded();
        processWorker().put(Work::init(morvane::readSettings(address)));
    });
}

void MORVANE_CALL LCD_Cls(void) {
    morvane::guarded([] { processWorker().put(Work::clear()); });
}

void MORVANE_CALL LCD_Pos(int32_t address) {
    morvane::guarded([&] { processWorker().put(Work::move(static_cast<std::uint8_t>(address))); });
}

void MORVANE_CALL LCD_Print(const char* text) {
    if (text && *text) {
        morvane::guarded([&] { processWorker().put(Work::print(text)); });
    }
}

void MORVANE_CALL LCD_Curseur(uint8_t flag) {
    morvane::guarded([&] { processWorker().put(Work::cursor(flag != 0)); });
}

}  // extern "C"
