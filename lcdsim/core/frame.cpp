#include "lcdsim/core/frame.h"

#include "lcdsim/core/character_rom.h"
#include "lcdsim/core/plate_text.h"

namespace lcd {

std::string frameText(const Controller& controller, Geometry geometry) {
    std::string text;
    for (const std::string& row : controller.rows(geometry)) {
        text += '|';
        for (const char code : row) {
            // A display that is off shows nothing but the panel.
            text += controller.displayOn() ? romCharacter(static_cast<std::uint8_t>(code)) : " ";
        }
        text += "|\n";
    }
    const CursorView cursor = controller.cursor(geometry);
    text += "cursor ";
    text += cursor.row ? std::to_string(*cursor.row) + "," + std::to_string(*cursor.column) : "-";
    text += cursor.underline && cursor.blink ? " both"
            : cursor.underline               ? " underline"
            : cursor.blink                   ? " blink"
                                             : " off";
    text += controller.displayOn() ? " display on\n\n" : " display off\n\n";
    return text;
}

std::string dumpFrame(const Module& module, Geometry geometry) {
    std::string text = frameText(module.controller(), geometry);
    text.insert(text.size() - 1, plateLine(module));
    return text;
}

}  // namespace lcd
