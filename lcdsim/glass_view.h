// The module's glass: character cells of 5x8 dots on a backlit panel, drawn
// from the controller's state and the character ROM; it scales with its window.
#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

#include "lcdsim/core/packet_receiver.h"
#include "lcdsim/model/geometry.h"

struct PanelColours {
    QColor panel, dotOn, dotOff, panelUnlit;
};

// "green": the yellow-green module; "blue": white dots on blue.
PanelColours panelColours(const QString& backlight);
// A transmissive panel lit by an RGB backlight of this colour: dark dots on it.
PanelColours rgbPanelColours(QColor backlight);

class GlassView : public QWidget {
public:
    GlassView(const lcd::PacketReceiver& receiver, lcd::Geometry geometry, PanelColours colours);

    QSize sizeHint() const override;
    // The glass drawn with dots of this many pixels.
    QSize sizeForDot(int dot) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The panel's colours now: a backlight chip's colour where there is one.
    PanelColours colours() const;

    const lcd::PacketReceiver& receiver_;
    lcd::Geometry geometry_;
    PanelColours colours_;
    QTimer blinkTimer_;
    bool blinkPhase_ = false;
};
