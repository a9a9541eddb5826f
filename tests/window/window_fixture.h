#pragma once

#include <gtest/gtest.h>

#include "Application.h"
#include "Unit1.h"
#include "recording_driver.h"

extern platform::TApplication* application;

// A new main window for each test, created as the program creates it.
class Window : public ::testing::Test {
protected:
    void SetUp() override {
        recording::calls().clear();
        recording::onCall() = nullptr;
        application->CreateForm(Form1);
    }
    void TearDown() override { recording::onCall() = nullptr; }

    // Shows the window and waits until it has the keyboard.
    void showActive();
    // Runs the event loop until a quit request ends it; -1 if none comes.
    static int runUntilQuit();
};
