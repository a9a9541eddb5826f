// A periodic timer a form owns: a Win32 timer of its window, disabled until
// enabled, then a tick (WM_TIMER) every interval.
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>

#include "Controls.h"

namespace platform {

class TTimer : public TObject {
public:
    TTimer(HWND owner, UINT_PTR id) : owner_(owner), id_(id) {}
    ~TTimer() override { SetEnabled(false); }
    TTimer(const TTimer&) = delete;
    TTimer& operator=(const TTimer&) = delete;

    bool Enabled() const { return enabled_; }
    // Enabling raises "Not enough timers available" when Windows refuses a
    // timer; the timer then stays disabled.
    void SetEnabled(bool enabled);
    void SetInterval(std::chrono::milliseconds interval) { interval_ = interval; }
    std::chrono::milliseconds Interval() const { return interval_; }
    void SetOnTimer(std::function<void()> handler) { onTimer_ = std::move(handler); }

    UINT_PTR Id() const { return id_; }
    // The form calls it on its WM_TIMER for this timer.
    void Ticked() const {
        if (onTimer_) {
            onTimer_();
        }
    }

private:
    HWND owner_;
    UINT_PTR id_;
    std::chrono::milliseconds interval_{1000};
    bool enabled_ = false;
    std::function<void()> onTimer_;
};

// Where timers are asked for: SetTimer, unless a test puts a refusing one here.
using TimerStarter = UINT_PTR(WINAPI*)(HWND window, UINT_PTR id, UINT milliseconds,
                                       TIMERPROC procedure);
void SetTimerStarter(TimerStarter starter);

}  // namespace platform
