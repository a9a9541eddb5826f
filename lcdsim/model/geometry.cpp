#include "lcdsim/model/geometry.h"

#include <array>

namespace lcd {

namespace {

constexpr std::array<NamedGeometry, 7> kSizes{{
    {"16x1", {16, 1, true}, "two lines of 8 side by side, as most are"},
    {"16x1-one-line", {16, 1, false}, "one line of 16"},
    {"16x2", {16, 2}, {}},
    {"16x4", {16, 4}, {}},
    {"20x2", {20, 2}, {}},
    {"20x4", {20, 4}, {}},
    {"40x2", {40, 2}, {}},
}};

}  // namespace

std::span<const NamedGeometry> namedGeometries() {
    return kSizes;
}

std::optional<Geometry> parseGeometry(std::string_view text) {
    for (const NamedGeometry& size : kSizes) {
        if (size.name == text) {
            return size.geometry;
        }
    }
    return std::nullopt;
}

const std::string& geometryNames() {
    static const std::string names = [] {
        std::string text;
        for (const NamedGeometry& size : kSizes) {
            text += text.empty() ? "" : " ";
            text += size.name;
        }
        return text;
    }();
    return names;
}

}  // namespace lcd
