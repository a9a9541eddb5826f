// For the tests that go through libmorvane.so: the library carries out the
// calls on its own thread, and goes on working while idle (looking again for a
// display it lost, checking one that reads back).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "Morvane.h"
#include "library_settings.h"
#include "stderr_capture.h"

namespace testing_support {

// Leaves the library with nothing to do, not even while idle: LCD_Init with an
// address that drives no display. Returns once the library has said so, so that
// a test capturing stderr after it sees only its own calls' lines. The library
// says a failure once: each time another such address is used.
inline void leaveTheLibraryIdle() {
    static int reserved = 0;  // 8-bit addresses of 0x00-0x07, the reserved slaves
    const std::string address = std::to_string(reserved++ % 16);
    clearLibrarySettings();
    const StderrCapture said;
    LCD_Init(std::stoi(address));
    said.onceHolding("LCD_Init(" + address + ")");
}

class LibraryTest : public ::testing::Test {
protected:
    void TearDown() override { leaveTheLibraryIdle(); }
};

}  // namespace testing_support
