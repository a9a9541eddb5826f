// lcdsim's window opens where the user last left it, while that place still fits
// a screen, else beside testlcd's window. The place is kept in the user's config
// folder, in testlcd/lcdsim.conf, one for each module size (the key).
#pragma once

#include <QList>
#include <QSize>
#include <QString>

class QWidget;

// Before the window is first shown. clientSizes are the sizes it would like,
// largest first; where none fits beside testlcd's window, the smallest stands
// and the window manager chooses the place.
void placeWindow(QWidget& window, const QString& key, const QList<QSize>& clientSizes);

// Keeps the window's place and size for the next placeWindow() with the same key.
// A maximised, full-screen or minimised window leaves the kept place as it was.
void rememberPlace(const QWidget& window, const QString& key);
