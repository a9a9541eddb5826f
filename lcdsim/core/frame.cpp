#include "lcdsim/core/frame.h"

#include <cstdio>

#include "lcdsim/core/character_rom.h"
#include "lcdsim/core/plate_text.h"

namespace lcd {

namespace {

std::string hexColour(Rgb colour) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", colour.red, colour.green, colour.blue);
    return text;
}

std::string frameText(const Controller& controller, Geometry geometry, bool shows,
                      std::optional<Rgb> backlight) {
    std::string text;
    for (const std::string& row : controller.rows(geometry)) {
        text += '|';
        for (const char code : row) {
            // A display that is off shows nothing but the panel.
            text += shows ? romCharacter(static_cast<std::uint8_t>(code)) : " ";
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
    text += !controller.displayOn() ? " display off\n"
            : shows                 ? " display on\n"
                                    : " display unpowered\n";
    if (backlight) {
        text += "backlight " + hexColour(*backlight) + "\n";
    }
    return text + "\n";
}

}  // namespace

std::string frameText(const Controller& controller, Geometry geometry) {
    return frameText(controller, geometry, controller.displayOn(), std::nullopt);
}

std::string frameText(const PacketReceiver& receiver, Geometry geometry) {
    std::string text = frameText(receiver.controller(), geometry, receiver.glassShows(),
                                 receiver.backlightColour());
    if (!receiver.controlByteDisplay()) {
        text.insert(text.size() - 1, plateLine(receiver.module()));
    }
    return text;
}

std::string frameText(const Module& module, Geometry geometry) {
    std::string text = frameText(module.controller(), geometry);
    text.insert(text.size() - 1, plateLine(module));
    return text;
}

}  // namespace lcd
