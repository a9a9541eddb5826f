// The five calls' work, their arguments copied, waiting for the library's own
// thread, in call order. Work that a later call makes useless is dropped before
// it starts:
//   LCD_Init  supersedes everything queued before it;
//   LCD_Cls   drops the prints, moves and clears queued before it (what they
//             would have shown it wipes); the last cursor switch is kept;
// and either cuts a print in progress, between two of its pieces. Between two
// prints (or clears) only the last position and the last cursor switch reach
// the glass: LCD_Pos and LCD_Curseur replace a queued call of their own kind
// that only moves and cursor switches follow. So every call but a print is
// bounded by the prints queued; while more than kMaxWaitingText of text, or
// kMaxWaitingBytes in all, waits, a print waits for room; the other calls
// never wait. A print longer than kLongestPrint keeps only what decides the
// glass (Work::print).
//
// The queue knows which thread is inside a call on it: an exit() made by a
// signal handler that interrupted such a call (exit() is not async-signal-safe,
// but programs do it) must not wait for its lock, and at exit nothing waits for
// the lock longer than the drain's limit.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "morvane/finding/settings.h"

namespace morvane {

struct Work {
    enum class Kind { init, clear, move, print, cursor };
    Kind kind = Kind::clear;
    Settings settings;         // init
    std::uint8_t address = 0;  // move
    std::string text;          // print
    std::size_t dropped = 0;   // print: characters left out of its middle
    bool on = false;           // cursor

    static Work init(Settings settings) {
        Work w;
        w.kind = Kind::init;
        w.settings = std::move(settings);
        return w;
    }
    static Work clear() { return {}; }
    static Work move(std::uint8_t address) {
        Work w;
        w.kind = Kind::move;
        w.address = address;
        return w;
    }
    // Up to kLongestPrint, the text as it is. Beyond, only its first
    // Shadow::kIntoTheCells characters and its last round of Shadow::kCells or
    // a little more: the rounds dropped between them would leave the counter
    // where it was, and the last round lands last on every cell.
    static Work print(std::string_view text);
    static Work cursor(bool on) {
        Work w;
        w.kind = Kind::cursor;
        w.on = on;
        return w;
    }
};

// What was still to do when the queue closed.
struct Unsent {
    std::size_t operations = 0;
    std::size_t characters = 0;  // of text
    // The close came during a call that held the queue (an exit from a signal
    // handler), or while another thread held it past the limit: what was
    // queued is dropped unseen, the counts are as the last call left them.
    bool duringCall = false;
};

class WorkQueue {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr std::size_t kMaxWaitingText = std::size_t{1} << 20;
    // Many short prints cost more than their text: each is a Work.
    static constexpr std::size_t kMaxWaitingBytes = std::size_t{4} << 20;
    // One print's text is kept whole up to this: with what may wait, the
    // queue holds some 6 MiB at most.
    static constexpr std::size_t kLongestPrint = 2 * kMaxWaitingText;

    // False once the queue is closed, or when the call interrupted (by a
    // signal whose handler calls the library) is one that holds the queue:
    // the work is not done.
    // Where the queue has retired (see retire), the work is left with the
    // caller, to put again once a thread takes from the queue again.
    bool put(Work&& work);

    // For the library's thread: the next work, waiting for it until `until`
    // (without one, until work comes); empty when the time came first or the
    // queue is closed.
    std::optional<Work> take(std::optional<Clock::time_point> until);
    // Idle work (Display::idle) starts, unless work came, the queue closed or
    // idle work was stopped.
    bool beginIdleWork();
    // For the library's thread, about to end: true, and nothing more is
    // queued until rehire(), when nothing is queued or in progress.
    bool retire();
    bool retired() const { return retired_; }
    void rehire();
    // No idle work starts from now on (the exit's drain); false when the
    // queue could not be had by deadline.
    bool stopIdleWork(Clock::time_point deadline);
    // The work taken last, or the idle work, is carried out.
    void finished();
    // Between two pieces of the print in progress, with what it still has to
    // send: whether a later call made the rest useless.
    bool cut(std::size_t charactersLeft);

    // Waits until nothing is queued or in progress, up to deadline; true if so.
    bool waitUntilIdle(Clock::time_point deadline);
    // Nothing more is queued or taken. Returns what was left, the work in
    // progress counted with what it still had to send. With a deadline, the
    // queue is given up unseen when it cannot be had by then (see Unsent).
    Unsent close(std::optional<Clock::time_point> deadline = std::nullopt);
    bool closed() const { return closed_; }
    // What the queued work holds, in bytes (its peak for the benchmark).
    std::size_t queuedBytes() const { return queuedBytes_; }
    std::size_t peakBytes() const { return peakBytes_; }

    // Where the system ends the library's thread wherever it is at exit
    // (Windows, before the library is detached): from now on the work taken is
    // kept until it is finished, so that the exit can carry it out again.
    void keepTaken() { keepTaken_ = true; }
    // At that exit, the thread gone: what it had taken and not finished (a
    // print with only what it had still to send), then everything queued. The
    // queue is closed. The thread may have ended holding the queue's lock:
    // nothing else runs by then, and it is not waited for.
    struct Left {
        std::deque<Work> work;
        bool interrupted = false;  // the thread ended in the middle of work or idle work
    };
    Left takeAllLeft();

    // Around fork(): the queue held still while the process is copied, then,
    // in the child, emptied (its work is the parent's).
    void lockForFork() {
        inside_ = this;
        mutex_.lock();
    }
    void unlockAfterFork() {
        mutex_.unlock();
        inside_ = nullptr;
    }
    // While held still: nothing queued or in progress; what is queued.
    bool idleWhileLocked() const { return queued_.empty() && !inProgress_ && !idleWork_; }
    const std::deque<Work>& queuedWhileLocked() const { return queued_; }
    void emptyInChild();

private:
    void push(Work work);
    Work popFront();
    void replaceLastOfItsKind(Work::Kind kind);
    void keepOnlyInitAndLastCursor();
    void counted();
    void cutPrintInProgress();
    Unsent unseen(bool interruptedHere) const;

    class Inside;
    // The calling thread is inside a call on this queue, from before it asks
    // for the lock to after it lets it go, waits included.
    bool heldHere() const { return inside_ == this; }
    static inline constinit thread_local const WorkQueue* inside_ = nullptr;

    mutable std::mutex mutex_;
    std::condition_variable workCame_;
    std::condition_variable roomMade_;
    std::condition_variable idle_;
    std::deque<Work> queued_;
    // Written under the lock, read without it only by a close that cannot have it.
    std::atomic<std::size_t> queuedCount_ = 0;
    std::atomic<std::size_t> queuedText_ = 0;
    std::atomic<std::size_t> queuedBytes_ = 0;
    std::atomic<std::size_t> peakBytes_ = 0;
    std::atomic<std::size_t> interrupted_ = 0;  // calls a held queue refused
    std::optional<Work::Kind> inProgress_;
    bool idleWork_ = false;
    bool idleStopped_ = false;
    std::atomic<std::size_t> inProgressLeft_ = 0;  // of a print's text
    std::atomic<bool> inProgressAny_ = false;
    bool cut_ = false;
    std::atomic<bool> closed_ = false;
    std::atomic<bool> retired_ = false;
    bool keepTaken_ = false;
    std::optional<Work> taken_;  // while keepTaken_: the work in progress
};

}  // namespace morvane
