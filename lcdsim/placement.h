// Where lcdsim's window may stand, as plain rectangles: beside testlcd's window
// when it first opens, or where the user left it while that still fits a screen.
#pragma once

#include <QList>
#include <QRect>
#include <QSize>
#include <optional>

namespace placement {

// testlcd's window where its layout puts it: left 208, top 110, outer 242x180.
inline constexpr QRect kTestLcdWindow(208, 110, 242, 180);

// Whether the frame lies wholly on one of the screens.
bool fitsOnAScreen(const QRect& frame, const QList<QRect>& screens);

// Whether a kept place can be used: the window's size within its frame (the
// window manager's borders around it), and the frame wholly on a screen.
bool keptPlaceFits(const QRect& frame, const QSize& size, const QList<QRect>& screens);

// A frame beside the neighbour, a small gap apart, that fits on a screen: to its
// right, else to its left (tops aligned), else below it (lefts aligned); on each
// side the first of the frame sizes (largest first) that fits. Nothing when none does.
std::optional<QRect> besideOf(const QRect& neighbour, const QList<QSize>& frameSizes,
                              const QList<QRect>& screens);

}  // namespace placement
