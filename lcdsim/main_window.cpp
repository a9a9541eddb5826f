#include "main_window.h"

#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <QStatusBar>

#include "lcdsim/core/bus_status.h"

MainWindow::MainWindow(lcd::PacketReceiver& receiver, lcd::Geometry geometry, PanelColours colours,
                       const QString& socketPath)
    : receiver_(receiver),
      glass_(new GlassView(receiver.module(), geometry, colours)),
      status_(new QLabel) {
    setWindowTitle(QString("lcdsim %1x%2").arg(geometry.columns).arg(geometry.rows));
    setCentralWidget(glass_);
    statusBar()->addWidget(status_, 1);
    setToolTip(socketPath);

    QMenu* display = menuBar()->addMenu("&Display");
    QAction* powerCycle = display->addAction("&Power cycle");
    powerCycle->setShortcut(Qt::Key_F5);
    QObject::connect(powerCycle, &QAction::triggered, this, [this] {
        receiver_.module().powerCycle();
        refresh();
    });
    display->addSeparator();
    QAction* quit = display->addAction("&Quit");
    quit->setShortcut(QKeySequence::Quit);
    QObject::connect(quit, &QAction::triggered, qApp, &QApplication::quit);
    refresh();
}

void MainWindow::refresh() {
    status_->setText(QString::fromStdString(lcd::statusLine(receiver_)));
    glass_->update();
}
