// For the tests that go through libmorvane.so: the library carries out the
// calls on its own thread, and goes on working while idle (looking again for a
// display it lost, checking one that reads back).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

#include "Morvane.h"
#include "stderr_capture.h"

namespace testing_support {

// Leaves the library with nothing to do, not even while idle: LCD_Init with an
// address that drives no display. Returns once the library has said so, so that
// a test capturing stderr after it sees only its own calls' lines.
inline void leaveTheLibraryIdle() {
    ::unsetenv("MORVANE_ADDRESS");
    ::unsetenv("MORVANE_REFRESH");
    const StderrCapture said;
    LCD_Init(0);
    said.onceHolding("LCD_Init(0)");
}

class LibraryTest : public ::testing::Test {
protected:
    void TearDown() override { leaveTheLibraryIdle(); }
};

}  // namespace testing_support
