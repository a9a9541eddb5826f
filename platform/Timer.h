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

    bool Enabled() const { return timer_.isActive(); }
    // Enabling raises "Not enough timers available" when the platform refuses a
    // timer; the timer then stays disabled.
    void SetEnabled(bool enabled);
    void SetInterval(std::chrono::milliseconds interval) { timer_.setInterval(interval); }
    std::chrono::milliseconds Interval() const { return timer_.intervalAsDuration(); }
    void SetOnTimer(std::function<void()> handler) { onTimer_ = std::move(handler); }

private:
    QTimer timer_{this};  // a child, so that it lives in the timer's thread
    std::function<void()> onTimer_;
};

}  // namespace platform
