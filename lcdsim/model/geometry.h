// The glass of a character module: how many columns and rows it shows.
#pragma once

#include <optional>
#include <string_view>

namespace lcd {

struct Geometry {
    int columns = 16;
    int rows = 2;
};

// The sizes modules are sold in: 16x1, 16x2, 16x4, 20x2, 20x4, 40x2.
std::optional<Geometry> parseGeometry(std::string_view text);

}  // namespace lcd
