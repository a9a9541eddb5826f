#include "main_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>

#include <vector>

#include "module_feeder.h"
#include "qt_geometry_print.h"
#include "temp_dir.h"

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
    testing_support::ModuleFeeder feeder(receiver_.module());
    feeder.initialise();
    feeder.text("Hello");
    MainWindow window(receiver_, {16, 2}, panelColours("green"), "sock");
    std::vector<bool> displayOnWhenTold;
    window.setOnPowerCycle(
        [&] { displayOnWhenTold.push_back(receiver_.module().controller().displayOn()); });
    chooseFromTheMenu(window, "&Power cycle");
    EXPECT_EQ(displayOnWhenTold, std::vector<bool>{false});
}

}  // namespace
