#include "lcdsim/core/board_text.h"

namespace lcd {

std::string boardText(const wire::Board& board) {
    std::string text =
        std::string(wire::expanderName(board.expander)) + ", wiring " + wire::boardName(board);
    if (board.wiring.backlight) {
        text += std::string(", backlight on ") + wire::levelName(board.wiring.backlightActiveHigh);
    }
    return text;
}

}  // namespace lcd
