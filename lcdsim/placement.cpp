#include "placement.h"

#include <algorithm>

namespace placement {

namespace {

// Enough room between two frames that neither hides the other's edge.
constexpr int kGap = 16;

enum class Side { Right, Left, Below };

QRect frameBeside(const QRect& neighbour, QSize size, Side side) {
    switch (side) {
        case Side::Right:
            return {QPoint(neighbour.x() + neighbour.width() + kGap, neighbour.y()), size};
        case Side::Left:
            return {QPoint(neighbour.x() - kGap - size.width(), neighbour.y()), size};
        case Side::Below:
            return {QPoint(neighbour.x(), neighbour.y() + neighbour.height() + kGap), size};
    }
    return {};
}

}  // namespace

bool fitsOnAScreen(const QRect& frame, const QList<QRect>& screens) {
    return frame.isValid() && std::any_of(screens.begin(), screens.end(), [&](const QRect& screen) {
               return screen.contains(frame);
           });
}

bool keptPlaceFits(const QRect& frame, const QSize& size, const QList<QRect>& screens) {
    return !size.isEmpty() && frame.size().expandedTo(size) == frame.size() &&
           fitsOnAScreen(frame, screens);
}

std::optional<QRect> besideOf(const QRect& neighbour, const QList<QSize>& frameSizes,
                              const QList<QRect>& screens) {
    for (const Side side : {Side::Right, Side::Left, Side::Below}) {
        for (const QSize& size : frameSizes) {
            if (const QRect frame = frameBeside(neighbour, size, side);
                fitsOnAScreen(frame, screens)) {
                return frame;
            }
        }
    }
    return std::nullopt;
}

}  // namespace placement
