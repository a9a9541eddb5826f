// The process's worker on Windows. At the process's exit Windows ends every
// other thread, the library's among them wherever it is, and only then tells
// the library (DLL_PROCESS_DETACH). So the queue is finished earlier where the
// program ends through its C runtime's exit() (returning from main does): the
// library registers with that runtime's exit handlers, which run while every
// thread still runs, and there waits for the queue as on Linux. A program that
// calls ExitProcess itself has its queue finished at DLL_PROCESS_DETACH, on the
// exiting thread, from what the ended thread left.
#include <windows.h>

#include <atomic>
#include <memory>

#include "morvane/api/process_worker.h"

namespace morvane {

namespace {

// Never destroyed: the exit's drain uses it after the library's statics may be gone.
std::atomic<Worker*> current{nullptr};
// Set once the queue was finished from the runtime's exit handlers.
std::atomic<bool> drained{false};

void drainOnce() {
    if (!drained.exchange(true)) {
        if (Worker* worker = current.load()) {
            worker->drain(kExitDrainTime);
        }
    }
}

int __cdecl drainFromMsvcrt() {
    drainOnce();
    return 0;
}

void __cdecl drainFromUcrt() {
    drainOnce();
}

template <typename Function>
Function exported(const wchar_t* module, const char* name) {
    const HMODULE loaded = ::GetModuleHandleW(module);
    if (!loaded) {
        return nullptr;  // not this program's runtime
    }
    // Through void(*)(), the one function type any other converts to silently.
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(::GetProcAddress(loaded, name)));
}

// The process-wide exit tables of the runtimes a program may end through:
// msvcrt's (mingw-w64 and older Visual C++ programs) and the universal CRT's.
// A DLL's own atexit would run at DLL_PROCESS_DETACH, too late.
void registerExitHandlers() {
    using OnExit = _onexit_t(__cdecl*)(_onexit_t);
    if (const auto onExit = exported<OnExit>(L"msvcrt.dll", "_onexit")) {
        onExit(drainFromMsvcrt);
    }
    using CrtAtExit = int(__cdecl*)(void(__cdecl*)());
    if (const auto crtAtExit = exported<CrtAtExit>(L"ucrtbase.dll", "_crt_atexit")) {
        crtAtExit(drainFromUcrt);
    }
}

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
// Only a pinned library may leave its handlers in the runtime's tables; they
// run before the handlers registered ahead of the first LCD_Init (what those
// print is finished at DLL_PROCESS_DETACH).
void stayLoaded() {
    HMODULE self = nullptr;
    if (::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                             reinterpret_cast<LPCWSTR>(&stayLoaded), &self)) {
        [[maybe_unused]] static const bool registered = (registerExitHandlers(), true);
    }
}

}  // namespace morvane

// reserved is not null when the process exits, null at a FreeLibrary, which a
// pinned library never sees once LCD_Init has come.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
    // Where the runtime's exit handlers finished the queue, nothing is left
    // here but a thread that may have been ended anywhere.
    if (reason == DLL_PROCESS_DETACH && reserved && !morvane::drained.load()) {
        if (morvane::Worker* worker = morvane::current.load()) {
            worker->finishHere(morvane::kExitDrainTime);
        }
    }
    return TRUE;
}
