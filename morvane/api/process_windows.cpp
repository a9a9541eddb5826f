// The process's worker on Windows. At the process's exit Windows ends every
// other thread, the library's among them wherever it is, and only then tells
// the library (DLL_PROCESS_DETACH), on the exiting thread: the queue is finished
// there, so that a program that prints and returns from main at once still has
// its text shown.
#include <windows.h>

#include <atomic>
#include <memory>

#include "morvane/api/process_worker.h"

namespace morvane {

namespace {

// Never destroyed: the exit's drain uses it after the library's statics may be gone.
std::atomic<Worker*> current{nullptr};

}  // namespace

Worker& processWorker() {
    [[maybe_unused]] static const bool created = [] {
        auto made = std::make_unique<Worker>();
        made->keepTaken();
        current = made.release();
        return true;
    }();
    return *current.load();
}

// Pinned: FreeLibrary then leaves it loaded, and its thread where it runs.
void stayLoaded() {
    HMODULE self = nullptr;
    ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                         reinterpret_cast<LPCWSTR>(&stayLoaded), &self);
}

}  // namespace morvane

// reserved is not null when the process exits, null at a FreeLibrary, which a
// pinned library never sees once LCD_Init has come.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_DETACH && reserved) {
        if (morvane::Worker* worker = morvane::current.load()) {
            worker->finishHere(morvane::kExitDrainTime);
        }
    }
    return TRUE;
}
