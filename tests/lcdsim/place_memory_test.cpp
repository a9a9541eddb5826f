#include "place_memory.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "qt_geometry_print.h"
#include "temp_dir.h"

namespace {

// The offscreen platform's one screen is 800x600: a 300-wide window fits right
// of testlcd's (which ends at 450), a 700-wide one does not.
const QList<QSize> kSizes{{700, 100}, {300, 100}};
const QPoint kBesideTestLcd(466, 110);

class PlaceMemory : public ::testing::Test {
protected:
    PlaceMemory() {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QString::fromStdString(config_.path().string()));
    }

    // A window left by the user at frame, then closed.
    void leave(const QString& key, QRect frame) {
        QWidget window;
        window.move(frame.topLeft());
        window.resize(frame.size());
        rememberPlace(window, key);
    }

    testing_support::TempDir config_;
};

TEST_F(PlaceMemory, FirstOpensBesideTestLcdAtTheLargestSizeThatFits) {
    QWidget window;
    placeWindow(window, "40x2", kSizes);
    EXPECT_EQ(window.pos(), kBesideTestLcd);
    EXPECT_EQ(window.size(), QSize(300, 100));
}

TEST_F(PlaceMemory, OpensWhereItWasLeftAsLargeAsItWasMade) {
    leave("40x2", {30, 350, 640, 180});
    QWidget window;
    placeWindow(window, "40x2", kSizes);
    EXPECT_EQ(window.geometry(), QRect(30, 350, 640, 180));
    EXPECT_TRUE(std::filesystem::exists(config_.path() / "testlcd" / "lcdsim.conf"));
}

TEST_F(PlaceMemory, APlaceOffEveryScreenIsNotUsed) {
    for (const QRect& frame : {QRect(900, 100, 300, 100), QRect(700, 100, 300, 100)}) {
        leave("40x2", frame);  // on a screen since unplugged; half off the screen
        QWidget window;
        placeWindow(window, "40x2", kSizes);
        EXPECT_EQ(window.pos(), kBesideTestLcd);
        EXPECT_EQ(window.size(), QSize(300, 100));
    }
}

TEST_F(PlaceMemory, ARememberedSizeLargerThanTheScreenIsNotUsed) {
    // lcdsim.conf as a person (or a broken disk) may leave it: a frame on the
    // screen, a size of 30000x30000.
    std::filesystem::create_directories(config_.path() / "testlcd");
    std::ofstream(config_.path() / "testlcd" / "lcdsim.conf")
        << "[40x2]\nframe=@Rect(30 350 640 180)\nsize=@Size(30000 30000)\n";
    QWidget window;
    placeWindow(window, "40x2", kSizes);
    EXPECT_EQ(window.pos(), kBesideTestLcd);
    EXPECT_EQ(window.size(), QSize(300, 100));
}

TEST_F(PlaceMemory, EachModuleSizeKeepsItsOwnPlace) {
    leave("16x2", {10, 300, 500, 120});
    leave("40x2", {20, 400, 700, 110});
    QWidget small, wide;
    placeWindow(small, "16x2", kSizes);
    placeWindow(wide, "40x2", kSizes);
    EXPECT_EQ(small.geometry(), QRect(10, 300, 500, 120));
    EXPECT_EQ(wide.geometry(), QRect(20, 400, 700, 110));
}

TEST_F(PlaceMemory, AMaximisedWindowKeepsThePlaceItHadBefore) {
    leave("40x2", {30, 350, 640, 180});
    QWidget maximised;
    maximised.showMaximized();
    rememberPlace(maximised, "40x2");
    QWidget window;
    placeWindow(window, "40x2", kSizes);
    EXPECT_EQ(window.geometry(), QRect(30, 350, 640, 180));
}

}  // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Nothing of the user's own config folder is read or written, even by mistake.
    const testing_support::TempDir home;
    ::setenv("XDG_CONFIG_HOME", home.path().c_str(), 1);
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);  // the tests close windows
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
