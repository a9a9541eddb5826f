// lcdsim's window: the glass, a status line, and the power-cycle action.
#pragma once

#include <QLabel>
#include <QMainWindow>
#include <functional>

#include "glass_view.h"
#include "lcdsim/core/packet_receiver.h"

class MainWindow : public QMainWindow {
public:
    MainWindow(lcd::PacketReceiver& receiver, lcd::Geometry geometry, PanelColours colours,
               const QString& socketPath);

    // The bus brought news: redraw the glass, recount the status line.
    void refresh();

    // Runs after Display > Power cycle has put the module back as it powers on.
    void setOnPowerCycle(std::function<void()> onPowerCycle) {
        onPowerCycle_ = std::move(onPowerCycle);
    }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The sizes the window would like, with the glass's dots from large to small.
    QList<QSize> wishedSizes() const;

    lcd::PacketReceiver& receiver_;
    GlassView* glass_;
    QLabel* status_;
    QString placeKey_;  // one kept place for each module size
    std::function<void()> onPowerCycle_;
};
