// lcdsim's window: the glass, a status line, and the power-cycle action; on the
// MCP23017 plate its five buttons are the arrow keys and Enter, held while the
// key is.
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
    // Runs after a plate's button was pressed or let go.
    void setOnButtons(std::function<void()> onButtons) { onButtons_ = std::move(onButtons); }

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The sizes the window would like, with the glass's dots from large to small.
    QList<QSize> wishedSizes() const;
    // Whether the key is one of the plate's buttons; then held or let go.
    bool holdButton(const QKeyEvent& event, bool held);
    void buttonsChanged(wire::PinMask held);
    // Keeps the window tall enough for its status line, wrapped at its width.
    void fitStatusLine();

    lcd::PacketReceiver& receiver_;
    GlassView* glass_;
    QLabel* status_;
    QLabel* buttons_ = nullptr;  // a plate's buttons held
    QString placeKey_;           // one kept place for each module size
    std::function<void()> onPowerCycle_;
    std::function<void()> onButtons_;
};
