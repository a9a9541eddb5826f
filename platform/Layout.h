// A form's stored layout: the window and each of its components, as plain values
// from which a platform builds the window. Positions and sizes are pixels at 96 dpi.
#pragma once

#include <chrono>
#include <span>

namespace platform {

enum class ControlKind { Label, Edit, Button };

struct ControlLayout {
    const char* name;
    ControlKind kind;
    int left, top, width, height;  // in the form's client area
    const char* text;              // a caption, or a text box's starting text
    int tabOrder;                  // from 0; kNoTabStop for a label
};
constexpr int kNoTabStop = -1;

struct TimerLayout {
    const char* name;
    std::chrono::milliseconds interval;  // laid out disabled
};

struct FormLayout {
    const char* caption;
    int left, top;                // on the screen
    int outerWidth, outerHeight;  // frame and title bar included
    const char* fontName;
    int fontPoints;
    bool maximizable;
    std::span<const ControlLayout> controls;
    std::span<const TimerLayout> timers;
};

}  // namespace platform
