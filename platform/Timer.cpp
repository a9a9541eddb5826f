#include "Timer.h"

#include <stdexcept>

namespace platform {

TTimer::TTimer(QObject* owner) : QObject(owner) {
    // Qt's default coarse timer may be a whole second off at 20 s; a precise
    // periodic timer schedules each tick from the previous deadline, so it never drifts.
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] {
        if (onTimer_) {
            onTimer_();
        }
    });
}

void TTimer::SetEnabled(bool enabled) {
    if (!enabled) {
        timer_.stop();
        return;
    }
    if (timer_.isActive()) {
        return;
    }
    timer_.start();
    // A refused timer still reads as active, with the invalid id 0.
    if (timer_.timerId() <= 0) {
        timer_.stop();
        throw std::runtime_error("Not enough timers available");
    }
}

}  // namespace platform
