#include "lcdsim/core/board_text.h"

#include "wire/address.h"
#include "wire/board_text.h"

namespace lcd {

std::string boardText(const wire::Board& board) {
    return std::string(wire::expanderName(board.expander)) + ", " + wire::boardText(board);
}

}  // namespace lcd

namespace lcd {

std::string boardText(const PacketReceiver& receiver) {
    const ControlByteDisplay* display = receiver.controlByteDisplay();
    if (!display) {
        return lcd::boardText(receiver.module().board());
    }
    std::string text = std::string(display->chip()) + " (its own I2C)";
    if (const Pca9633* chip = receiver.backlightChip()) {
        text += ", PCA9633 backlight at " + wire::hex(chip->address());
    }
    return text;
}

}  // namespace lcd
