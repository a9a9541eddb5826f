#include "lcdsim/model/geometry.h"

#include <array>

namespace lcd {

std::optional<Geometry> parseGeometry(std::string_view text) {
    static constexpr std::array<std::pair<std::string_view, Geometry>, 6> kSizes{{
        {"16x1", {16, 1}},
        {"16x2", {16, 2}},
        {"16x4", {16, 4}},
        {"20x2", {20, 2}},
        {"20x4", {20, 4}},
        {"40x2", {40, 2}},
    }};
    for (const auto& [name, geometry] : kSizes) {
        if (name == text) {
            return geometry;
        }
    }
    return std::nullopt;
}

}  // namespace lcd
