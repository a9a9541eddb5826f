#include "morvane/api/worker.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "morvane/api/guarded.h"
#include "morvane/api/last_thread.h"
#include "morvane/api/library_thread.h"
#include "morvane/messages/failure_log.h"
#include "morvane/messages/messages.h"

namespace morvane {

Worker::~Worker() {
    queue_.close();
    if (thread_.joinable()) {
        thread_.join();
    }
}

// On the library's own thread, the calls come from the exit it makes as the
// process's last thread (see run): nothing takes from the queue any more.
void Worker::put(Work work) {
    leftToTheChild_ = false;
    const bool own = running_ && std::this_thread::get_id() == self_.load();
    if (!own) {
        noteCallingThread();
    }
    while (!own && start()) {
        if (queue_.put(std::move(work)) || !queue_.retired()) {
            return;
        }
        startAgain();
    }
    std::lock_guard lock(inPlace_);
    guarded([&] { carryOut(work); });
}

// The thread takes no signal: they are the program's, for its own threads.
// Where no thread can be started, the calls are carried out in place, as
// they would be without one.
bool Worker::start() {
    if (running_) {
        return true;
    }
    std::lock_guard lock(starting_);
    if (!std::exchange(startTried_, true)) {
        try {
            thread_ = startLibraryThread([this] { run(); });
            self_ = thread_.get_id();
            running_ = true;
        } catch (const std::system_error&) {
        }
    }
    return running_;
}

// The thread ended, taken for the process's last: another caller is there
// after all, and gets a thread of its own.
void Worker::startAgain() {
    std::lock_guard lock(starting_);
    if (!queue_.retired()) {
        return;  // another caller started it again
    }
    if (thread_.joinable()) {
        thread_.join();
    }
    queue_.rehire();
    running_ = false;
    startTried_ = false;
}

bool Worker::flush(std::chrono::milliseconds limit) {
    return queue_.waitUntilIdle(WorkQueue::Clock::now() + limit);
}

// Every wait is bounded by limit: the exit may come from a signal handler
// that interrupted a call holding the queue, or while another thread holds it.
void Worker::drain(std::chrono::milliseconds limit) {
    if (!running_) {
        return;  // no call came, or each was carried out in place
    }
    draining_ = true;
    const auto deadline = WorkQueue::Clock::now() + limit;
    if (queue_.stopIdleWork(deadline) && queue_.waitUntilIdle(deadline)) {
        // Idle, it only waits for work: it ends at once. The exit may be its
        // own, as the process's last thread (see run).
        queue_.close();
        if (thread_.get_id() == std::this_thread::get_id()) {
            thread_.detach();
        } else if (thread_.joinable()) {
            thread_.join();
        }
        return;
    }
    if (const Unsent left = queue_.close(WorkQueue::Clock::now() + kExitCloseTime);
        left.operations > 0) {
        FailureLog log;
        const Display::ForkCopy kept = display_.kept();
        log.report(left.duringCall
                       ? messages::leftAtExitDuringCall(left, kept.device, kept.adapterName)
                       : messages::leftAtExit(left, kept.device, kept.adapterName, limit));
    }
}

// Once every other thread of the process has ended (main left through
// pthread_exit), nothing can call again: the thread ends too, and the C
// library ends the process as it does after its last thread, through exit().
// Were it wrong (see isLastThread), the next call starts another thread.
void Worker::run() {
    for (;;) {
        std::optional<WorkQueue::Clock::time_point> until;
        if (!draining_) {
            const auto look = WorkQueue::Clock::now() + kLastThreadLook;
            until = std::min(display_.idleWorkAt().value_or(look), look);
        }
        std::optional<Work> work = queue_.take(until);
        if (queue_.closed()) {
            return;
        }
        if (work) {
            guarded([&] { carryOut(*work); });
            work.reset();  // before a fork that waited for it copies it into the child
            queue_.finished();
        } else if (!draining_ && queue_.beginIdleWork()) {
            if (!leftToTheChild_) {
                guarded([&] { display_.idle(); });
            }
            queue_.finished();
            // No other thread is left to queue more; what one queued as it
            // ended is carried out first.
            if (isLastThread() && queue_.retire()) {
                return;
            }
        }
    }
}

void Worker::carryOut(Work& work) {
    carryOut(work, [this](std::size_t left) { return queue_.cut(left); });
}

void Worker::carryOut(Work& work, const Display::Stop& stop) {
    switch (work.kind) {
        case Work::Kind::init:
            display_.init(work.settings);
            break;
        case Work::Kind::clear:
            display_.clear();
            break;
        case Work::Kind::move:
            display_.moveTo(work.address);
            break;
        case Work::Kind::print:
            if (work.dropped > 0) {
                said_.report(messages::printShortened(work.dropped, work.text.size()));
            }
            display_.print(work.text, stop);
            break;
        case Work::Kind::cursor:
            display_.cursor(work.on);
            break;
    }
}

void Worker::finishHere(std::chrono::milliseconds limit) {
    if (!running_) {
        return;  // no call came, or each was carried out in place
    }
    WorkQueue::Left left = queue_.takeAllLeft();
    if (left.interrupted) {
        display_.dropBusInChild();  // as a fork's child does with a bus it cannot trust
    }
    const auto deadline = WorkQueue::Clock::now() + limit;
    Unsent unsent;
    // A print still going at the deadline ends there, with what it had left.
    const auto cutAtDeadline = [&](std::size_t charactersLeft) {
        if (WorkQueue::Clock::now() < deadline) {
            return false;
        }
        ++unsent.operations;
        unsent.characters += charactersLeft;
        return true;
    };
    for (Work& work : left.work) {
        if (WorkQueue::Clock::now() >= deadline) {
            ++unsent.operations;
            unsent.characters += work.text.size();
            continue;
        }
        guarded([&] { carryOut(work, cutAtDeadline); });
    }
    if (unsent.operations > 0) {
        FailureLog log;
        const Display::ForkCopy kept = display_.kept();
        log.report(messages::leftAtExit(unsent, kept.device, kept.adapterName, limit));
    }
}

void Worker::prepareFork() {
    flushedAtFork_ = !running_ || flush(kForkFlushTime);
    queue_.lockForFork();
    display_.lockKept();
}

void Worker::parentAfterFork() {
    leftToTheChild_ = true;
    display_.unlockKept();
    queue_.unlockAfterFork();
}

Display::ForkCopy Worker::abandonInChild() {
    Display::ForkCopy kept = display_.keptWhileLocked();
    if (flushedAtFork_ && queue_.idleWhileLocked()) {
        kept.reached = display_.reached();  // the thread was idle: nothing else touches it
    } else {
        for (const Work& work : queue_.queuedWhileLocked()) {
            foresee(kept, work);
        }
    }
    display_.unlockKept();
    display_.dropBusInChild();
    queue_.emptyInChild();
    return kept;
}

// What work will make of the display, before it is carried out.
void Worker::foresee(Display::ForkCopy& kept, const Work& work) {
    switch (work.kind) {
        case Work::Kind::init:
            kept.settings =
                work.settings.addressUsable ? std::optional(work.settings) : std::nullopt;
            kept.shadow.initialise();
            break;
        case Work::Kind::clear:
            kept.shadow.clear();
            break;
        case Work::Kind::move:
            kept.shadow.moveTo(work.address);
            break;
        case Work::Kind::print:
            for (const char c : work.text) {
                kept.shadow.write(static_cast<std::uint8_t>(c));
            }
            break;
        case Work::Kind::cursor:
            kept.shadow.cursor(work.on);
            break;
    }
}

}  // namespace morvane
