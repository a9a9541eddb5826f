// The process's worker on Linux: made at the first call, a fork's child's own,
// and its queue finished at exit, after the program's own exit handlers.
#include <pthread.h>

#include <atomic>
#include <cstdlib>
#include <memory>

#include "morvane/api/process_worker.h"

namespace morvane {

namespace {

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
    current = std::make_unique<Worker>(Display::findOnMachine, parents->abandonInChild()).release();
}

// A program's last print reaches the display: the exit waits for the queue.
void drainAtExit() {
    if (Worker* w = current.load()) {
        w->drain(kExitDrainTime);
    }
}

// Registered as the library is loaded, before the program's own exit handlers
// and global objects: the drain runs after them, so that what they print is
// sent too.
[[maybe_unused]] const int drainRegistered = std::atexit(drainAtExit);

}  // namespace

// Made at the first call; a fork's child has its own from the start.
Worker& processWorker() {
    [[maybe_unused]] static const bool created = [] {
        current = std::make_unique<Worker>().release();
        ::pthread_atfork(prepareFork, parentAfterFork, childAfterFork);
        return true;
    }();
    return *current.load();
}

// The library is linked never to be unloaded (-z nodelete).
void stayLoaded() {}

}  // namespace morvane
