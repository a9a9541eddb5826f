#include "Clock.h"

namespace platform {

namespace {

std::chrono::system_clock::time_point systemNow() {
    return std::chrono::system_clock::now();
}

ClockSource clockSource = systemNow;

}  // namespace

std::tm LocalNow() {
    const std::time_t now = std::chrono::system_clock::to_time_t(clockSource());
    std::tm local{};
#ifdef _WIN32
    ::localtime_s(&local, &now);
#else
    ::localtime_r(&now, &local);
#endif
    return local;
}

void SetClockSource(ClockSource source) {
    clockSource = source ? source : systemNow;
}

}  // namespace platform
