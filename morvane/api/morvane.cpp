// The five exported operations. Each puts its work, its arguments copied, in
// the library's queue and returns: none waits for the bus (a print waits only
// while more than a mebibyte of text does). They return nothing and must never
// hurt the caller: no exception leaves them, and the library never exits or aborts.
#include "Morvane.h"

#include <pthread.h>

#include <atomic>
#include <cstdlib>
#include <memory>

#include "morvane/api/guarded.h"
#include "morvane/api/worker.h"
#include "morvane/finding/settings.h"

namespace {

using morvane::Work;
using morvane::Worker;

// The process's worker. It is never destroyed: its thread may still be at work
// while the process exits, and a call made during the exit must still find it.
std::atomic<Worker*> current{nullptr};
// After fork() the child takes a worker of its own; the parent's copy, whose
// state may be half-way through an operation, is never used nor destroyed.
std::atomic<Worker*> abandoned{nullptr};

void prepareFork() {
    current.load()->prepareFork();
}

void parentAfterFork() {
    current.load()->parentAfterFork();
}

void childAfterFork() {
    Worker* parents = current.load();
    abandoned = parents;
    current = std::make_unique<Worker>(morvane::Display::findOnMachine, parents->abandonInChild())
                  .release();
}

// A program's last print reaches the display: the exit waits for the queue.
void drainAtExit() {
    if (Worker* w = current.load()) {
        w->drain(morvane::kExitDrainTime);
    }
}

// Registered as the library is loaded, before the program's own exit handlers
// and global objects: the drain runs after them, so that what they print is
// sent too.
[[maybe_unused]] const int drainRegistered = std::atexit(drainAtExit);

// Made at the first call; a fork's child has its own from the start.
Worker& worker() {
    [[maybe_unused]] static const bool created = [] {
        current = std::make_unique<Worker>().release();
        ::pthread_atfork(prepareFork, parentAfterFork, childAfterFork);
        return true;
    }();
    return *current.load();
}

}  // namespace

extern "C" {

void LCD_Init(int32_t address) {
    morvane::guarded([&] { worker().put(Work::init(morvane::readSettings(address))); });
}

void LCD_Cls(void) {
    morvane::guarded([] { worker().put(Work::clear()); });
}

void LCD_Pos(int32_t address) {
    morvane::guarded([&] { worker().put(Work::move(static_cast<std::uint8_t>(address))); });
}

void LCD_Print(const char* text) {
    if (text && *text) {
        morvane::guarded([&] { worker().put(Work::print(text)); });
    }
}

void LCD_Curseur(uint8_t flag) {
    morvane::guarded([&] { worker().put(Work::cursor(flag != 0)); });
}

}  // extern "C"
