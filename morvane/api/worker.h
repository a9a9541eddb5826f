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
#include "morvane/messages/failure_log.h"

namespace morvane {

// At exit, the queue is finished for this long at most.
inline constexpr std::chrono::seconds kExitDrainTime{5};
// ... and then closed, unless another thread holds it for longer.
inline constexpr std::chrono::milliseconds kExitCloseTime{100};
// fork() waits as long at most for the queue, so that the child starts from a
// display that shows everything asked for before it (daemon()'s parent leaves
// at once, through _exit, as if it had exited).
inline constexpr std::chrono::seconds kForkFlushTime = kExitDrainTime;
// How often the idle thread looks whether it is the process's last one.
inline constexpr std::chrono::milliseconds kLastThreadLook{250};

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
    // dropped, and one line says how much. Nothing is taken after it. An exit
    // during a call that holds the queue (from a signal handler) drops it at
    // once.
    void drain(std::chrono::milliseconds limit);

    // Where the system ends the library's thread at exit before the library
    // is told (Windows): from the first call on, the work taken is kept until
    // done (WorkQueue::keepTaken). Then, at that exit, on the exiting thread:
    // what the thread had not finished is carried out here, up to limit, and
    // what is left after it is said, as drain() says it. A thread ended in the
    // middle of a transaction left the bus in a state nobody knows: it is
    // reached anew, and shown what it should, first.
    void keepTaken() { queue_.keepTaken(); }
    void finishHere(std::chrono::milliseconds limit);

    // Around fork(): the queue finished first (up to kForkFlushTime), then it
    // and what the display keeps held still while the process is copied. In
    // the child, this worker (its thread is not there, its bus is the
    // parent's) gives up its queue and bus, and hands over what the child's
    // own worker starts from: the display as the parent left it, or, where
    // the parent had not finished, what the queued work would make of it (the
    // parent still carries that out).
    // The parent leaves the display to the child until its own next call: its
    // idle checks would take the child's text for a fault and undo it.
    void prepareFork();
    void parentAfterFork();
    Display::ForkCopy abandonInChild();

private:
    void run();
    void carryOut(Work& work);
    void carryOut(Work& work, const Display::Stop& stop);
    static void foresee(Display::ForkCopy& kept, const Work& work);
    bool start();
    void startAgain();

    WorkQueue queue_;
    Display display_;
    std::mutex starting_;
    bool startTried_ = false;  // under starting_
    std::thread thread_;
    std::atomic<std::thread::id> self_{};  // thread_'s, set before running_
    std::atomic<bool> running_{false};
    std::atomic<bool> draining_{false};
    bool flushedAtFork_ = false;
    std::atomic<bool> leftToTheChild_{false};  // no idle work until the next call
    std::mutex inPlace_;  // when no thread could be started, calls are carried out in place
    FailureLog said_;     // the library thread's own lines
};

}  // namespace morvane
