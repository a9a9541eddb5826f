#include "Timer.h"

#include <stdexcept>

namespace platform {

namespace {

TimerStarter timerStarter = ::SetTimer;

}  // namespace

void SetTimerStarter(TimerStarter starter) {
    timerStarter = starter ? starter : ::SetTimer;
}

void TTimer::SetEnabled(bool enabled) {
    if (enabled == enabled_) {
        return;
    }
    if (!enabled) {
        ::KillTimer(owner_, id_);
        enabled_ = false;
        return;
    }
    if (timerStarter(owner_, id_, static_cast<UINT>(interval_.count()), nullptr) == 0) {
        throw std::runtime_error("Not enough timers available");
    }
    enabled_ = true;
}

}  // namespace platform
