#include "main_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QMenuBar>
#include <QStatusBar>
#include <algorithm>

#include "lcdsim/core/board_text.h"
#include "place_memory.h"

#include "lcdsim/core/bus_status.h"

MainWindow::MainWindow(lcd::PacketReceiver& receiver, lcd::Geometry geometry, PanelColours colours,
                       const QString& socketPath)
    : receiver_(receiver),
      glass_(new GlassView(receiver, geometry, colours)),
      status_(new QLabel),
      placeKey_(QString("%1x%2").arg(geometry.columns).arg(geometry.rows)) {
    setWindowTitle("lcdsim " + placeKey_);
    setCentralWidget(glass_);
    statusBar()->addWidget(status_, 1);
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
    glass_->update();
}
