#include "morvane/api/work_queue.h"

#include <algorithm>
#include <iterator>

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

bool WorkQueue::put(Work work) {
    std::unique_lock lock(mutex_);
    switch (work.kind) {
        case Work::Kind::init:
            drop(queued_.begin(), queued_.end());
            cutPrintInProgress();
            break;
        case Work::Kind::clear: {
            // An init queued stands first: what comes after it is wiped.
            const auto wiped =
                std::stable_partition(queued_.begin(), queued_.end(), [](const Work& w) {
                    return w.kind == Work::Kind::init || w.kind == Work::Kind::cursor;
                });
            drop(wiped, queued_.end());
            cutPrintInProgress();
            break;
        }
        case Work::Kind::print:
            roomMade_.wait(lock, [&] { return closed_ || queuedText_ <= kMaxWaitingText; });
            break;
        case Work::Kind::move:
        case Work::Kind::cursor:
            break;
    }
    if (closed_) {
        return false;
    }
    queuedText_ += work.text.size();
    queued_.push_back(std::move(work));
    workCame_.notify_one();
    return true;
}

void WorkQueue::drop(std::deque<Work>::iterator first, std::deque<Work>::iterator last) {
    for (auto it = first; it != last; ++it) {
        queuedText_ -= it->text.size();
    }
    queued_.erase(first, last);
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
    Work work = std::move(queued_.front());
    queued_.pop_front();
    queuedText_ -= work.text.size();
    inProgress_ = work.kind;
    inProgressLeft_ = work.text.size();
    if (keepTaken_) {
        taken_ = work;
    }
    cut_ = false;
    roomMade_.notify_all();
    return work;
}

bool WorkQueue::beginIdleWork() {
    std::lock_guard lock(mutex_);
    idleWork_ = !closed_ && !idleStopped_ && queued_.empty();
    return idleWork_;
}

void WorkQueue::stopIdleWork() {
    std::lock_guard lock(mutex_);
    idleStopped_ = true;
    workCame_.notify_all();
}

void WorkQueue::finished() {
    std::lock_guard lock(mutex_);
    inProgress_.reset();
    taken_.reset();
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
    std::unique_lock lock(mutex_);
    return idle_.wait_until(lock, deadline,
                            [&] { return queued_.empty() && !inProgress_ && !idleWork_; });
}

Unsent WorkQueue::close() {
    std::lock_guard lock(mutex_);
    Unsent left{queued_.size() + (inProgress_ ? 1 : 0), queuedText_ + inProgressLeft_};
    closed_ = true;
    queued_.clear();
    queuedText_ = 0;
    workCame_.notify_all();
    roomMade_.notify_all();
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
    queuedText_ = 0;
    inProgress_.reset();
    closed_ = true;
    if (locked) {
        mutex_.unlock();
    }
    return left;
}

bool WorkQueue::closed() const {
    std::lock_guard lock(mutex_);
    return closed_;
}

// The child's only thread is the one that forked, which holds the lock.
void WorkQueue::emptyInChild() {
    queued_.clear();
    queuedText_ = 0;
    inProgress_.reset();
    idleWork_ = false;
    mutex_.unlock();
}

}  // namespace morvane
