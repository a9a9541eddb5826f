#include "wire/board_text.h"

namespace wire {

namespace {

std::string noted(std::string text, std::string_view note) {
    if (!note.empty()) {
        text += " (" + std::string(note) + ")";
    }
    return text;
}

}  // namespace

std::string boardText(const Board& board, BoardNotes notes) {
    std::string text = noted("wiring " + boardName(board), notes.wiring);
    if (board.wiring.backlight) {
        text += noted(std::string(", backlight on ") + levelName(board.wiring.backlightActiveHigh),
                      notes.level);
    }
    return text;
}

}  // namespace wire
