#include "main_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>

#include <vector>

#include "port_driver.h"
#include "qt_geometry_print.h"
#include "temp_dir.h"
#include "wire/framing.h"
#include "wire/wiring.h"

namespace {

class MainWindowPlace : public ::testing::Test {
protected:
    MainWindowPlace() {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QString::fromStdString(config_.path().string()));
    }

    testing_support::TempDir config_;
    lcd::PacketReceiver receiver_{0x38};
};

void chooseFromTheMenu(MainWindow& window, const QString& item) {
    for (QAction* action : window.findChildren<QAction*>()) {
        if (action->text() == item) {
            action->trigger();
            return;
        }
    }
    FAIL() << "no Display > " << item.toStdString();
}

void quitFromTheMenu(MainWindow& window) {
    chooseFromTheMenu(window, "&Quit");
}

TEST_F(MainWindowPlace, OpensBesideTestLcdWhollyOnTheScreen) {
    MainWindow window(receiver_, {16, 2}, panelColours("green"), "sock");
    EXPECT_EQ(window.pos(), QPoint(466, 110));  // right of testlcd's 208..450
    EXPECT_TRUE(QGuiApplication::primaryScreen()->geometry().contains(window.geometry()));
}

TEST_F(MainWindowPlace, QuitKeepsThePlaceForTheNextWindowOfThatSize) {
    const QRect left(40, 380, 520, 150);
    {
        MainWindow window(receiver_, {16, 2}, panelColours("green"), "sock");
        window.show();
        window.setGeometry(left);
        quitFromTheMenu(window);
    }
    MainWindow again(receiver_, {16, 2}, panelColours("green"), "sock");
    again.show();  // in its frame, as it was left
    EXPECT_EQ(again.geometry(), left);
    MainWindow wider(receiver_, {40, 2}, panelColours("green"), "sock");
    EXPECT_NE(wider.geometry(), left);
}

// The dump's frame for a power cycle is written by whoever is told of it: told
// once, with the module already as it powers on.
TEST_F(MainWindowPlace, PowerCycleIsToldOnceTheModuleIsReset) {
    testing_support::PortDriver feeder(receiver_.module());
    feeder.initialise();
    feeder.text("Hello");
    MainWindow window(receiver_, {16, 2}, panelColours("green"), "sock");
    std::vector<bool> displayOnWhenTold;
    window.setOnPowerCycle(
        [&] { displayOnWhenTold.push_back(receiver_.module().controller().displayOn()); });
    chooseFromTheMenu(window, "&Power cycle");
    EXPECT_EQ(displayOnWhenTold, std::vector<bool>{false});
}

// The status line is shown whole, at the window's first size and when it is
// made narrow: it wraps where the glass is narrower than the line. Counts in
// the thousands, other devices and an address nothing answers make it long;
// the plate's buttons share the bar.
TEST_F(MainWindowPlace, TheStatusLineIsNeverClipped) {
    struct Case {
        const char* what;
        lcd::Geometry geometry;
        std::uint8_t address;
        wire::Board board;
    };
    const Case cases[] = {
        {"16x2 backpack", {16, 2}, 0x38, {}},
        {"16x2 plate", {16, 2}, 0x20, wire::kMcp23017PlateBoard},
        {"40x2 backpack", {40, 2}, 0x38, {}},
    };
    for (const Case& c : cases) {
        lcd::PacketReceiver receiver(c.address, {0x50, 0x68}, c.board);
        const std::vector<std::uint8_t> ports{wire::framing::writeHeader(c.address), 0x08, 0x0C,
                                              0x08};
        for (int i = 0; i < 4999; ++i) {
            receiver.take(ports);
        }
        const std::vector<std::uint8_t> nobody{wire::framing::writeHeader(0x27), 0x08};
        receiver.take(nobody);
        MainWindow window(receiver, c.geometry, panelColours("green"), "sock");
        window.refresh();
        window.show();
        for (const int width : {0, 240}) {
            if (width) {
                window.resize(width, window.height());
            }
            for (int i = 0; i < 5; ++i) {
                QCoreApplication::processEvents();
            }
            for (const QLabel* label : window.statusBar()->findChildren<QLabel*>()) {
                const QRect room = label->contentsRect();
                const QRect needed = label->fontMetrics().boundingRect(
                    QRect(0, 0, room.width(), 10000), label->wordWrap() ? Qt::TextWordWrap : 0,
                    label->text());
                EXPECT_TRUE(needed.width() <= room.width() && needed.height() <= room.height())
                    << c.what << " at " << window.width() << " wide: \""
                    << label->text().toStdString() << "\" needs " << needed.width() << "x"
                    << needed.height() << ", has " << room.width() << "x" << room.height();
            }
        }
        window.close();
    }
}

}  // namespace
