// lcdsim's window: the glass, a status line, and the power-cycle action.
#pragma once

#include <QLabel>
#include <QMainWindow>

#include "glass_view.h"
#include "lcdsim/core/packet_receiver.h"

class MainWindow : public QMainWindow {
public:
    MainWindow(lcd::PacketReceiver& receiver, lcd::Geometry geometry, PanelColours colours,
               const QString& socketPath);

    // The bus brought news: redraw the glass, recount the status line.
    void refresh();

private:
    lcd::PacketReceiver& receiver_;
    GlassView* glass_;
    QLabel* status_;
};
