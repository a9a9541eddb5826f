// A periodic timer a form owns: disabled until enabled, then a tick every interval.
#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>

namespace platform {

class TTimer : public QObject {
public:
    explicit TTimer(QObject* owner);

    bool Enabled() const { return enabled_; }
    // Enabling raises "Not enough timers available" when the platform refuses a
    // timer; the timer then stays disabled.
    void SetEnabled(bool enabled);
    void SetInterval(std::chrono::milliseconds interval) { interval_ = interval; }
    std::chrono::milliseconds Interval() const { return interval_; }
    void SetOnTimer(std::function<void()> handler) { onTimer_ = std::move(handler); }

private:
    using Clock = std::chrono::steady_clock;

    void armForNextTick();
    void expired();

    QTimer timer_{this};  // a child, so that it lives in the timer's thread
    std::chrono::milliseconds interval_{1000};
    bool enabled_ = false;
    Clock::time_point start_;
    long ticks_ = 0;
    std::function<void()> onTimer_;
};

}  // namespace platform
