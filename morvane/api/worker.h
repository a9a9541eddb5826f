// The library's own thread: it carries out the queued work (morvane/api/work_queue.h)
// in call order, one operation at a time, so that no call waits for the bus;
// while idle it looks after the display (Display::idle). Every line the library
// says comes from it.
#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "morvane/api/work_queue.h"
#include "morvane/display/display.h"

namespace morvane {

// At exit, the queue is finished for this long at most.
inline constexpr std::chrono::seconds kExitDrainTime{5};

class Worker {
public:
    explicit Worker(Display::Finder finder = Display::findOnMachine, Display::ForkCopy kept = {})
        : display_(std::move(finder), std::move(kept)) {}
    // Stops the thread, dropping what is queued (the process's own worker is
    // never destroyed: see morvane.cpp).
    ~Worker();
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // The thread starts with the first work.
    void put(Work work);
    // Waits until everything queued so far is carried out, up to limit; true if so.
    bool flush(std::chrono::milliseconds limit);
    // At exit: the queue finished for up to limit; then what is left is
    // dropped, and one line says how much. Nothing is taken after it.
    void drain(std::chrono::milliseconds limit);

    // Around fork(): the queue and what the display keeps held still while the
    // process is copied. In the child, this worker (its thread is not there,
    // its bus is the parent's) gives up its queue and bus, and hands over what
    // the child's own worker starts from.
    void prepareFork();
    void parentAfterFork();
    Display::ForkCopy abandonInChild();

private:
    void run();
    void carryOut(Work& work);
    bool start();

    WorkQueue queue_;
    Display display_;
    std::mutex starting_;
    bool startTried_ = false;  // under starting_
    std::thread thread_;
    std::atomic<bool> running_{false};
    std::atomic<bool> draining_{false};
    std::mutex inPlace_;  // when no thread could be started, calls are carried out in place
};

}  // namespace morvane
