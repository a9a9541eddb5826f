#include "lcdsim/core/board_text.h"

#include "wire/board_text.h"

namespace lcd {

std::string boardText(const wire::Board& board) {
    return std::string(wire::expanderName(board.expander)) + ", " + wire::boardText(board);
}

}  // namespace lcd
