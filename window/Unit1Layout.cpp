#include "Unit1Layout.h"

using namespace std::chrono_literals;
using platform::ControlKind;
using platform::kNoTabStop;

namespace {

// An "&" marks the letter after it as the control's mnemonic.
constexpr platform::ControlLayout kControls[] = {
    // name, kind, left, top, width, height, caption or starting text, tab order
    {"Label1", ControlKind::Label, 16, 8, 80, 13, "Texte à afficher :", kNoTabStop},
    {"Edit1", ControlKind::Edit, 16, 24, 201, 21, "Entrez le texte", 2},
    {"Button6", ControlKind::Button, 16, 56, 57, 25, "&Home", 6},
    {"Button2", ControlKind::Button, 88, 56, 57, 25, "&Cls", 1},
    {"Button3", ControlKind::Button, 160, 56, 57, 25, "&Envoi", 3},
    {"Button4", ControlKind::Button, 16, 88, 57, 25, "&Ligne", 4},
    {"Button5", ControlKind::Button, 88, 88, 57, 25, "C&urseur", 5},
    {"Button1", ControlKind::Button, 160, 88, 57, 25, "&Quitte", 0},
    {"Button7", ControlKind::Button, 16, 120, 57, 25, "Auto", 7},
};

constexpr platform::TimerLayout kTimers[] = {
    {"Timer1", 20000ms},
};

}  // namespace

const platform::FormLayout Unit1Layout = {
    .caption = "Test LCD",
    .left = 208,
    .top = 110,
    .outerWidth = 242,
    .outerHeight = 180,
    .fontName = "MS Sans Serif",
    .fontPoints = 8,
    .maximizable = false,
    .controls = kControls,
    .timers = kTimers,
};
