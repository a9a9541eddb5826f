#include "main_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenuBar>
#include <QStatusBar>
#include <algorithm>

#include "lcdsim/core/board_text.h"
#include "lcdsim/core/bus_status.h"
#include "lcdsim/core/plate_text.h"
#include "place_memory.h"
#include "wire/plate.h"

namespace {

// The plate's buttons under the keys that stand for them.
wire::PinMask buttonOfKey(int key) {
    switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return wire::plate::kButtons[0].pin;  // Select
        case Qt::Key_Right:
            return wire::plate::kButtons[1].pin;
        case Qt::Key_Down:
            return wire::plate::kButtons[2].pin;
        case Qt::Key_Up:
            return wire::plate::kButtons[3].pin;
        case Qt::Key_Left:
            return wire::plate::kButtons[4].pin;
        default:
            return 0;
    }
}

}  // namespace

MainWindow::MainWindow(lcd::PacketReceiver& receiver, lcd::Geometry geometry, PanelColours colours,
                       const QString& socketPath)
    : receiver_(receiver),
      glass_(new GlassView(receiver, geometry, colours)),
      status_(new QLabel),
      placeKey_(QString("%1x%2").arg(geometry.columns).arg(geometry.rows)) {
    setWindowTitle("lcdsim " + placeKey_);
    setCentralWidget(glass_);
    // The line grows with its counts and the devices it names: where the glass
    // is narrower than the line, it wraps, and the bar grows to hold it.
    status_->setWordWrap(true);
    status_->installEventFilter(this);
    statusBar()->addWidget(status_, 1);
    if (wire::plate::isPlate(receiver.module().board())) {
        buttons_ = new QLabel;
        statusBar()->addPermanentWidget(buttons_);
        setFocusPolicy(Qt::StrongFocus);
    }
    setToolTip(socketPath);

    QMenu* display = menuBar()->addMenu("&Display");
    QAction* powerCycle = display->addAction("&Power cycle");
    powerCycle->setShortcut(Qt::Key_F5);
    QObject::connect(powerCycle, &QAction::triggered, this, [this] {
        receiver_.powerCycle();
        refresh();
        if (onPowerCycle_) {
            onPowerCycle_();
        }
    });
    display->addSeparator();
    QAction* quit = display->addAction("&Quit");
    quit->setShortcut(QKeySequence::Quit);
    // Closing the window, not quitting outright, so that its place is kept.
    QObject::connect(quit, &QAction::triggered, this, &QWidget::close);
    refresh();
    placeWindow(*this, placeKey_, wishedSizes());
}

QList<QSize> MainWindow::wishedSizes() const {
    const int barsHeight = sizeHint().height() - glass_->sizeHint().height();
    const int narrowest = minimumSizeHint().width();
    QList<QSize> sizes;
    for (const int dot : {5, 4, 3, 2}) {
        const QSize glass = glass_->sizeForDot(dot);
        sizes << QSize(std::max(glass.width(), narrowest), glass.height() + barsHeight);
    }
    return sizes;
}

void MainWindow::closeEvent(QCloseEvent* event) {
    rememberPlace(*this, placeKey_);
    QMainWindow::closeEvent(event);
}

void MainWindow::refresh() {
    status_->setText(QString::fromStdString(lcd::statusLine(receiver_)));
    if (buttons_) {
        buttons_->setText(QString::fromStdString("held " + lcd::heldButtons(receiver_.module())));
    }
    fitStatusLine();
    glass_->update();
}

// The window's layout gives the bar the height of its size hint, not what the
// wrapped line needs at the label's width: the bar asks for that as its least
// height, and the window grows to hold it. The label's width changes with the
// window's and with the plate's buttons beside it: each time, this is redone.
void MainWindow::fitStatusLine() {
    if (!status_->isVisible()) {
        return;  // not laid out yet: its width is nobody's
    }
    QStatusBar* bar = statusBar();
    const int margins = std::max(0, bar->height() - status_->height());
    bar->setMinimumHeight(status_->heightForWidth(status_->width()) + margins);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == status_ && event->type() == QEvent::Resize) {
        fitStatusLine();
    }
    return QMainWindow::eventFilter(watched, event);
}

bool MainWindow::holdButton(const QKeyEvent& event, bool held) {
    const wire::PinMask button = buttons_ ? buttonOfKey(event.key()) : 0;
    if (!button) {
        return false;
    }
    if (!event.isAutoRepeat()) {
        const wire::PinMask before = receiver_.module().buttonsHeld();
        buttonsChanged(static_cast<wire::PinMask>(held ? before | button : before & ~button));
    }
    return true;
}

void MainWindow::buttonsChanged(wire::PinMask held) {
    if (held == receiver_.module().buttonsHeld()) {
        return;
    }
    receiver_.module().holdButtons(held);
    refresh();
    if (onButtons_) {
        onButtons_();
    }
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
    if (!holdButton(*event, true)) {
        QMainWindow::keyPressEvent(event);
    }
}

void MainWindow::keyReleaseEvent(QKeyEvent* event) {
    if (!holdButton(*event, false)) {
        QMainWindow::keyReleaseEvent(event);
    }
}

// A key let go while another window has the keyboard never comes: nothing
// stays held once the window loses it.
void MainWindow::focusOutEvent(QFocusEvent* event) {
    buttonsChanged(0);
    QMainWindow::focusOutEvent(event);
}
