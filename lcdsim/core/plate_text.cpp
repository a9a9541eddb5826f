#include "lcdsim/core/plate_text.h"

#include <array>

#include "wire/plate.h"

namespace lcd {

std::string backlightColour(const Module& module) {
    namespace plate = wire::plate;
    constexpr std::array<const char*, 8> kNames{"off",  "red",     "green", "yellow",
                                                "blue", "magenta", "cyan",  "white"};
    const wire::PinMask lit = module.litLeds();
    const int index =
        (lit & plate::kRed ? 1 : 0) | (lit & plate::kGreen ? 2 : 0) | (lit & plate::kBlue ? 4 : 0);
    return kNames[static_cast<std::size_t>(index)];
}

std::string heldButtons(const Module& module) {
    std::string text;
    for (const wire::plate::Button& button : wire::plate::kButtons) {
        if (module.buttonsHeld() & button.pin) {
            text += (text.empty() ? "" : ", ") + std::string(button.name);
        }
    }
    return text.empty() ? "none" : text;
}

std::string plateLine(const Module& module) {
    if (!wire::plate::isPlate(module.board())) {
        return {};
    }
    return "backlight " + backlightColour(module) + ", held " + heldButtons(module) + "\n";
}

}  // namespace lcd
