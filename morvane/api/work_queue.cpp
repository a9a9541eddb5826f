#include "morvane/api/work_queue.h"

#include <algorithm>
#include <iterator>
#include <thread>

#include "morvane/display/shadow.h"

namespace morvane {

Work Work::print(std::string_view text) {
    Work w;
    w.kind = Kind::print;
    if (text.size() <= WorkQueue::kLongestPrint) {
        w.text = text;
        return w;
    }
    const std::size_t rest = text.size() - Shadow::kIntoTheCells;
    const std::size_t last = Shadow::kCells + rest % Shadow::kCells;
    w.dropped = rest - last;
    w.text.reserve(Shadow::kIntoTheCells + last);
    w.text.append(text.substr(0, Shadow::kIntoTheCells)).append(text.substr(text.size() - last));
    return w;
}

class WorkQueue::Inside {
public:
    explicit Inside(const WorkQueue& queue) { inside_ = &queue; }
    ~Inside() { inside_ = nullptr; }
    Inside(const Inside&) = delete;
    Inside& operator=(const Inside&) = delete;
};

namespace {

// The lock, taken by deadline at the latest.
bool lockBy(std::unique_lock<std::mutex>& lock, WorkQueue::Clock::time_point deadline) {
    while (!lock.try_lock()) {
        if (WorkQueue::Clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

std::size_t heapBytes(const std::string& text) {
    return text.capacity() > std::string().capacity() ? text.capacity() + 1 : 0;
}

// What one queued call holds.
std::size_t bytesOf(const Work& work) {
    return sizeof(Work) + heapBytes(work.text) + heapBytes(work.settings.device);
}

bool movesOrCursor(Work::Kind kind) {
    return kind == Work::Kind::move || kind == Work::Kind::cursor;
}

}  // namespace

bool WorkQueue::put(Work&& work) {
    if (heldHere()) {
        ++interrupted_;
        return false;
    }
    const Inside inside(*this);
    std::unique_lock lock(mutex_);
    if (retired_) {
        return false;
    }
    switch (work.kind) {
        case Work::Kind::init:
            queued_.clear();
            counted();
            cutPrintInProgress();
            break;
        case Work::Kind::clear:
            keepOnlyInitAndLastCursor();
            cutPrintInProgress();
            break;
        case Work::Kind::print:
            roomMade_.wait(lock, [&] {
                return closed_ ||
                       (queuedText_ <= kMaxWaitingText && queuedBytes_ <= kMaxWaitingBytes);
            });
            break;
        case Work::Kind::move:
        case Work::Kind::cursor:
            replaceLastOfItsKind(work.kind);
            break;
    }
    if (closed_) {
        return false;
    }
    push(std::move(work));
    workCame_.notify_one();
    return true;
}

void WorkQueue::push(Work work) {
    queued_.push_back(std::move(work));
    ++queuedCount_;
    queuedText_ += queued_.back().text.size();
    queuedBytes_ += bytesOf(queued_.back());
    peakBytes_ = std::max<std::size_t>(peakBytes_, queuedBytes_);
}

Work WorkQueue::popFront() {
    Work work = std::move(queued_.front());
    queued_.pop_front();
    --queuedCount_;
    queuedText_ -= work.text.size();
    queuedBytes_ -= bytesOf(work);
    roomMade_.notify_all();
    return work;
}

// Of the moves and cursor switches queued last, with no print or clear after
// them, the one of this kind is replaced by the new one.
void WorkQueue::replaceLastOfItsKind(Work::Kind kind) {
    for (auto it = queued_.rbegin(); it != queued_.rend() && movesOrCursor(it->kind); ++it) {
        if (it->kind == kind) {
            queued_.erase(std::next(it).base());
            counted();
            return;
        }
    }
}

// What a clear wipes: all but an init queued, which stands first, and the
// last cursor switch.
void WorkQueue::keepOnlyInitAndLastCursor() {
    std::optional<Work> init;
    std::optional<Work> cursor;
    for (Work& w : queued_) {
        if (w.kind == Work::Kind::init) {
            init = std::move(w);
        } else if (w.kind == Work::Kind::cursor) {
            cursor = std::move(w);
        }
    }
    queued_.clear();
    for (std::optional<Work>* kept : {&init, &cursor}) {
        if (*kept) {
            queued_.push_back(std::move(**kept));
        }
    }
    counted();
}

// The counts made again after work was dropped.
void WorkQueue::counted() {
    std::size_t text = 0;
    std::size_t bytes = 0;
    for (const Work& w : queued_) {
        text += w.text.size();
        bytes += bytesOf(w);
    }
    queuedCount_ = queued_.size();
    queuedText_ = text;
    queuedBytes_ = bytes;
    roomMade_.notify_all();
}

void WorkQueue::cutPrintInProgress() {
    if (inProgress_ == Work::Kind::print) {
        cut_ = true;
    }
}

std::optional<Work> WorkQueue::take(std::optional<Clock::time_point> until) {
    std::unique_lock lock(mutex_);
    const auto ready = [&] { return closed_ || !queued_.empty(); };
    if (until) {
        workCame_.wait_until(lock, *until, ready);
    } else {
        workCame_.wait(lock, ready);
    }
    if (closed_ || queued_.empty()) {
        return std::nullopt;
    }
    Work work = popFront();
    inProgress_ = work.kind;
    inProgressAny_ = true;
    inProgressLeft_ = work.text.size();
    if (keepTaken_) {
        taken_ = work;
    }
    cut_ = false;
    return work;
}

bool WorkQueue::retire() {
    std::lock_guard lock(mutex_);
    retired_ = queued_.empty() && !inProgress_ && !idleWork_;
    return retired_;
}

void WorkQueue::rehire() {
    std::lock_guard lock(mutex_);
    retired_ = false;
}

bool WorkQueue::beginIdleWork() {
    std::lock_guard lock(mutex_);
    idleWork_ = !closed_ && !idleStopped_ && queued_.empty();
    return idleWork_;
}

bool WorkQueue::stopIdleWork(Clock::time_point deadline) {
    if (heldHere()) {
        return false;
    }
    const Inside inside(*this);
    std::unique_lock lock(mutex_, std::defer_lock);
    if (!lockBy(lock, deadline)) {
        return false;
    }
    idleStopped_ = true;
    workCame_.notify_all();
    return true;
}

void WorkQueue::finished() {
    std::lock_guard lock(mutex_);
    inProgress_.reset();
    taken_.reset();
    inProgressAny_ = false;
    idleWork_ = false;
    inProgressLeft_ = 0;
    idle_.notify_all();
}

bool WorkQueue::cut(std::size_t charactersLeft) {
    std::lock_guard lock(mutex_);
    inProgressLeft_ = charactersLeft;
    return cut_ || closed_;
}

bool WorkQueue::waitUntilIdle(Clock::time_point deadline) {
    if (heldHere()) {
        return false;
    }
    const Inside inside(*this);
    std::unique_lock lock(mutex_, std::defer_lock);
    if (!lockBy(lock, deadline)) {
        return false;
    }
    return idle_.wait_until(lock, deadline,
                            [&] { return queued_.empty() && !inProgress_ && !idleWork_; });
}

Unsent WorkQueue::close(std::optional<Clock::time_point> deadline) {
    if (heldHere()) {
        closed_ = true;
        return unseen(true);
    }
    const Inside inside(*this);
    std::unique_lock lock(mutex_, std::defer_lock);
    if (!deadline) {
        lock.lock();
    } else if (!lockBy(lock, *deadline)) {
        closed_ = true;
        return unseen(false);
    }
    Unsent left{queued_.size() + (inProgress_ ? 1 : 0), queuedText_ + inProgressLeft_};
    left.operations += interrupted_;
    closed_ = true;
    queued_.clear();
    counted();
    workCame_.notify_all();
    idle_.notify_all();
    return left;
}

WorkQueue::Left WorkQueue::takeAllLeft() {
    const bool locked = mutex_.try_lock();
    Left left;
    left.interrupted = inProgress_.has_value() || idleWork_;
    if (taken_) {
        if (taken_->kind == Work::Kind::print && inProgressLeft_ < taken_->text.size()) {
            taken_->text.erase(0, taken_->text.size() - inProgressLeft_);
        }
        left.work.push_back(std::move(*taken_));
        taken_.reset();
    }
    std::move(queued_.begin(), queued_.end(), std::back_inserter(left.work));
    queued_.clear();
    queuedCount_ = 0;
    queuedText_ = 0;
    queuedBytes_ = 0;
    inProgress_.reset();
    inProgressAny_ = false;
    closed_ = true;
    if (locked) {
        mutex_.unlock();
    }
    return left;
}

// What the counts say, read without the lock; a call interrupted on this
// thread is lost with what it was putting.
Unsent WorkQueue::unseen(bool interruptedHere) const {
    return {queuedCount_ + (inProgressAny_ ? 1 : 0) + interrupted_ + (interruptedHere ? 1 : 0),
            queuedText_ + inProgressLeft_, true};
}

// The child's only thread is the one that forked, which holds the lock.
// Nothing is notified: a condition variable may be in a state the parent's
// other threads left.
void WorkQueue::emptyInChild() {
    queued_.clear();
    queuedCount_ = 0;
    queuedText_ = 0;
    queuedBytes_ = 0;
    inProgress_.reset();
    inProgressAny_ = false;
    idleWork_ = false;
    unlockAfterFork();
}

}  // namespace morvane
