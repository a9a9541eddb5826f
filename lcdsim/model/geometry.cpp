#include "lcdsim/model/geometry.h"

#include <array>
#include <utility>

namespace lcd {

namespace {

constexpr std::array<std::pair<std::string_view, Geometry>, 7> kSizes{{
    {"16x1", {16, 1, true}},
    {"16x1-one-line", {16, 1, false}},
    {"16x2", {16, 2}},
    {"16x4", {16, 4}},
    {"20x2", {20, 2}},
    {"20x4", {20, 4}},
    {"40x2", {40, 2}},
}};

}  // namespace

std::optional<Geometry> parseGeometry(std::string_view text) {
    for (const auto& [name, geometry] : kSizes) {
        if (name == text) {
            return geometry;
        }
    }
    return std::nullopt;
}

const std::string& geometryNames() {
    static const std::string names = [] {
        std::string text;
        for (const auto& size : kSizes) {
            text += text.empty() ? "" : " ";
            text += size.first;
        }
        return text;
    }();
    return names;
}

}  // namespace lcd
