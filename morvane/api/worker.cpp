#include "morvane/api/worker.h"

#include <pthread.h>
#include <signal.h>

#include <system_error>
#include <utility>

#include "morvane/api/guarded.h"
#include "morvane/messages/failure_log.h"
#include "morvane/messages/messages.h"

namespace morvane {

Worker::~Worker() {
    queue_.close();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void Worker::put(Work work) {
    if (start()) {
        queue_.put(std::move(work));
        return;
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
        sigset_t all, before;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &before);
        try {
            thread_ = std::thread([this] { run(); });
            running_ = true;
        } catch (const std::system_error&) {
        }
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
    }
    return running_;
}

bool Worker::flush(std::chrono::milliseconds limit) {
    return queue_.waitUntilIdle(WorkQueue::Clock::now() + limit);
}

void Worker::drain(std::chrono::milliseconds limit) {
    if (!running_) {
        return;  // no call came, or each was carried out in place
    }
    draining_ = true;
    queue_.stopIdleWork();
    if (queue_.waitUntilIdle(WorkQueue::Clock::now() + limit)) {
        // Idle, it only waits for work: it ends at once.
        queue_.close();
        if (thread_.joinable()) {
            thread_.join();
        }
        return;
    }
    if (const Unsent left = queue_.close(); left.operations > 0) {
        FailureLog log;
        const Display::ForkCopy kept = display_.kept();
        log.report(messages::leftAtExit(left, kept.device, kept.adapterName, limit));
    }
}

void Worker::run() {
    ::pthread_setname_np(::pthread_self(), "morvane");
    for (;;) {
        std::optional<Work> work = queue_.take(draining_ ? std::nullopt : display_.idleWorkAt());
        if (queue_.closed()) {
            return;
        }
        if (work) {
            guarded([&] { carryOut(*work); });
            queue_.finished();
        } else if (!draining_ && queue_.beginIdleWork()) {
            guarded([&] { display_.idle(); });
            queue_.finished();
        }
    }
}

void Worker::carryOut(Work& work) {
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
            display_.print(work.text, [this](std::size_t left) { return queue_.cut(left); });
            break;
        case Work::Kind::cursor:
            display_.cursor(work.on);
            break;
    }
}

void Worker::prepareFork() {
    queue_.lockForFork();
    display_.lockKept();
}

void Worker::parentAfterFork() {
    display_.unlockKept();
    queue_.unlockAfterFork();
}

Display::ForkCopy Worker::abandonInChild() {
    Display::ForkCopy kept = display_.keptWhileLocked();
    display_.unlockKept();
    display_.dropBusInChild();
    queue_.emptyInChild();
    return kept;
}

}  // namespace morvane
