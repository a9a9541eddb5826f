// When the display is checked and written again while the library is idle. A
// controller that reads back (morvane/kinds/controller.h) is checked against what
// the display should show, at most once every kCheckInterval: after a power cut
// or a nibble lost to a glitch it is initialised again and shown what it
// should; showing another program's text, it is left as it is. With
// MORVANE_REFRESH it is written again that often, whether it reads back or not.
#pragma once

#include <chrono>
#include <optional>

#include "morvane/finding/settings.h"

namespace morvane {

// How often a controller that reads back is checked while the library is idle.
inline constexpr std::chrono::seconds kCheckInterval{1};
// The line that says the display was shown again comes at most this often.
inline constexpr std::chrono::minutes kHealSaidInterval{1};

enum class IdleWork { none, showAgain, check };

class Heal {
public:
    using Clock = std::chrono::steady_clock;

    // The display has just been shown what it should: both times start again.
    void shown(const Settings& settings);
    // A check was made, whatever it found.
    void checked() { checkAt_ = Clock::now() + kCheckInterval; }

    // When the next idle work is due on a display reached; empty when there is none.
    std::optional<Clock::time_point> dueAt(const Settings& settings, bool readsBack) const;
    // What is due now.
    IdleWork due(const Settings& settings, bool readsBack) const;
    // Whether the line that says the display was shown again is said this time.
    bool sayShownAgain();

private:
    Clock::time_point checkAt_{};
    Clock::time_point refreshAt_{};
    std::optional<Clock::time_point> saidAt_;
};

}  // namespace morvane
