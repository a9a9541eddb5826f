#include "Timer.h"

#include <stdexcept>

namespace platform {

TTimer::TTimer(QObject* owner) : QObject(owner) {
    // Tick n is due n intervals after enabling: each wait is armed against that
    // deadline, never against the previous tick, so late ticks do not add up.
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { expired(); });
}

void TTimer::SetEnabled(bool enabled) {
    if (enabled == enabled_) {
        return;
    }
    if (!enabled) {
        timer_.stop();
        enabled_ = false;
        return;
    }
    start_ = Clock::now();
    ticks_ = 0;
    armForNextTick();
    // A refused timer still reads as active, with the invalid id 0.
    if (timer_.timerId() <= 0) {
        timer_.stop();
        throw std::runtime_error("Not enough timers available");
    }
    enabled_ = true;
}

// Linux lets a poll() oversleep by a thousandth of its timeout: a 20 s wait may
// end 20 ms late. A long wait stops short of the deadline, and a short one,
// with a slack of a fraction of a millisecond, takes it the rest of the way.
void TTimer::armForNextTick() {
    using namespace std::chrono_literals;
    constexpr auto kFinalApproach = 200ms;
    const auto due = start_ + interval_ * (ticks_ + 1);
    auto left = std::chrono::ceil<std::chrono::milliseconds>(due - Clock::now());
    if (left > 2 * kFinalApproach) {
        left -= kFinalApproach;
    }
    timer_.start(std::max(left, 0ms));
}

void TTimer::expired() {
    if (Clock::now() < start_ + interval_ * (ticks_ + 1)) {
        armForNextTick();  // woken a little early: wait out the rest
        return;
    }
    ++ticks_;
    armForNextTick();
    if (onTimer_) {
        onTimer_();
    }
}

}  // namespace platform
