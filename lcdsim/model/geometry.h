// The glass of a character module: how many columns and rows it shows, and how
// the controller's lines are laid out on it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lcd {

struct Geometry {
    int columns = 16;
    int rows = 2;
    // One row whose right half is the controller's second line: columns 0-7 show
    // 0x00-0x07, columns 8-15 show 0x40-0x47. Most 16x1 modules are built so, with
    // one controller driving two lines of 8 characters.
    bool secondLineOnRightHalf = false;
};

// The sizes modules are sold in, as --size names them: 16x1 (the common 16x1,
// two lines of 8 side by side), 16x1-one-line (16 characters of one line,
// 0x00-0x0F), 16x2, 16x4, 20x2, 20x4, 40x2.
std::optional<Geometry> parseGeometry(std::string_view text);

// Those names, separated by spaces, for a message.
const std::string& geometryNames();

}  // namespace lcd
