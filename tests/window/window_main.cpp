// The window tests run inside the program's own application object.
#include <gtest/gtest.h>

#include <cstdlib>

#include "Application.h"
#include "window_fixture.h"

platform::TApplication* application = nullptr;

int main(int argc, char** argv) {
    // Off screen, under a UTF-8 locale, as most desktops are today.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("LC_ALL", "C.UTF-8", 1);
    ::setenv("TZ", "UTC", 1);
    platform::TApplication app(argc, argv);
    application = &app;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
