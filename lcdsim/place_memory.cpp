#include "place_memory.h"

#include <QGuiApplication>
#include <QMargins>
#include <QScreen>
#include <QSettings>
#include <QWidget>

#include "placement.h"

namespace {

// Names that put the file at $XDG_CONFIG_HOME/testlcd/lcdsim.conf.
constexpr const char* kOrganisation = "testlcd";
constexpr const char* kApplication = "lcdsim";

// The window manager's frame is known only once the window is shown; until then
// reckon with a common one: thin borders and a title bar.
constexpr QMargins kFrameAllowance(4, 24, 4, 4);

QList<QRect> screenAreas(QRect (QScreen::*area)() const) {
    QList<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens()) {
        areas << (screen->*area)();
    }
    return areas;
}

}  // namespace

void placeWindow(QWidget& window, const QString& key, const QList<QSize>& clientSizes) {
    QSettings settings(kOrganisation, kApplication);
    settings.beginGroup(key);
    const QRect frame = settings.value("frame").toRect();
    const QSize size = settings.value("size").toSize();
    // Where the user left it, on the whole of a screen: panels may lie under it.
    if (placement::keptPlaceFits(frame, size, screenAreas(&QScreen::geometry))) {
        window.move(frame.topLeft());
        window.resize(size);
        return;
    }
    QList<QSize> frameSizes;
    for (const QSize& clientSize : clientSizes) {
        frameSizes << clientSize.grownBy(kFrameAllowance);
    }
    if (const auto beside = placement::besideOf(placement::kTestLcdWindow, frameSizes,
                                                screenAreas(&QScreen::availableGeometry))) {
        window.move(beside->topLeft());
        window.resize(beside->size().shrunkBy(kFrameAllowance));
    } else if (!clientSizes.isEmpty()) {
        window.resize(clientSizes.back());
    }
}

void rememberPlace(const QWidget& window, const QString& key) {
    if (window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)) {
        return;
    }
    QSettings settings(kOrganisation, kApplication);
    settings.beginGroup(key);
    settings.setValue("frame", window.frameGeometry());
    settings.setValue("size", window.size());
}
