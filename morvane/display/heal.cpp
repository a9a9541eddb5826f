#include "morvane/display/heal.h"

#include <algorithm>

namespace morvane {

void Heal::shown(const Settings& settings) {
    const auto now = Clock::now();
    checkAt_ = now + kCheckInterval;
    refreshAt_ = now + settings.refresh.value_or(std::chrono::seconds{});
}

std::optional<Heal::Clock::time_point> Heal::dueAt(const Settings& settings, bool readsBack) const {
    std::optional<Clock::time_point> at;
    if (settings.refresh) {
        at = refreshAt_;
    }
    if (readsBack) {
        at = std::min(at.value_or(checkAt_), checkAt_);
    }
    return at;
}

IdleWork Heal::due(const Settings& settings, bool readsBack) const {
    const std::optional<Clock::time_point> at = dueAt(settings, readsBack);
    const auto now = Clock::now();
    if (!at || now < *at) {
        return IdleWork::none;
    }
    if (settings.refresh && now >= refreshAt_) {
        return IdleWork::showAgain;
    }
    return readsBack ? IdleWork::check : IdleWork::none;
}

bool Heal::sayShownAgain() {
    const auto now = Clock::now();
    if (saidAt_ && now - *saidAt_ < kHealSaidInterval) {
        return false;
    }
    saidAt_ = now;
    return true;
}

}  // namespace morvane
