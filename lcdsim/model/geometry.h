// The glass of a character module: how many columns and rows it shows, and how
// the controller's lines are laid out on it.
#pragma once

#include <optional>
#include <span>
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

struct NamedGeometry {
    std::string_view name;  // as --size takes it
    Geometry geometry;
    std::string_view note;  // what the name does not say, for the help; mostly empty
};

// The sizes modules are sold in, in the order they are offered.
std::span<const NamedGeometry> namedGeometries();

// One of those names.
std::optional<Geometry> parseGeometry(std::string_view text);

// Those names, separated by spaces, for a message.
const std::string& geometryNames();

}  // namespace lcd
