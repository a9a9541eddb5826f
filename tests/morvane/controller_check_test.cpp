// The idle check of a controller that reads back, against what the display
// should show: each row a module on a bus in this process, shown "Heal_me" and
// "line_two" with the cursor on, then disturbed as the row says; what the check
// read (a register in two reads, D7-D4 on P7-P4: "4e 8e" is the counter at 0x48,
// "2f 0f" the blank under it, read after the address is set; then, where the
// counter's halves are alike or the byte disagrees, the counter again, moved on
// by the read; then, in step, the counter stepped on from 0x27: "4e 0e", 0x40
// in two-line mode), what it found, and that a check that finds the controller
// in step leaves it as it found it.
#include "morvane/kinds/hd44780_controller.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "morvane/kinds/expander_link.h"
#include "port_driver.h"
#include "shadowed_module.h"
#include "wire/hd44780.h"

namespace {

using namespace wire::hd44780;
using morvane::Found;
using testing_support::PortDriver;
using testing_support::ShadowedModule;

struct CheckRow {
    const char* name;
    const char* calls;  // what the display was asked to show
    std::function<void(lcd::Module&)> disturb;
    const char* read;  // the pins each read gave: the flag and counter, then the RAM
    morvane::Found found;
};

void PrintTo(const CheckRow& r, std::ostream* os) {
    *os << r.name;
}

constexpr const char* kShown = "print:Heal_me pos:64 print:line_two cursor:1";

void nothing(lcd::Module&) {}
void powerCut(lcd::Module& m) {
    m.powerCycle();
}
// A glitch on E: the controller takes one nibble too many, and every byte
// after it is out of step.
void nibbleOutOfStep(lcd::Module& m) {
    const wire::Wiring& w = m.board().wiring;
    m.portWrite(w.port(0x0, {.enable = true}));
    m.portWrite(w.port(0x0, {}));
}
// Another program's writes: the counter moved, or the byte under it changed.
void counterMoved(lcd::Module& m) {
    PortDriver(m).command(kSetDdramAddress | 0x10);
}
void written(lcd::Module& m, std::uint8_t at) {
    PortDriver driver(m);
    driver.command(kSetDdramAddress | at);
    driver.write(true, 'Z');
    driver.command(kSetDdramAddress | 0x48);
}
void writtenUnderTheCounter(lcd::Module& m) {
    written(m, 0x48);
}
void writtenElsewhere(lcd::Module& m) {
    written(m, 0x05);
}

class ControllerCheckRows : public ::testing::TestWithParam<CheckRow> {};

TEST_P(ControllerCheckRows, ReadsTheCounterTheByteUnderItAndTheCounterAgain) {
    const CheckRow& r = GetParam();
    ShadowedModule display;
    display.calls(r.calls);
    r.disturb(display.module());
    const std::vector<std::string> before = display.moduleLines();
    const bool cursorBefore = display.moduleCursor();
    const auto counterBefore = display.moduleCounter();
    display.bus().takeTransactions();

    morvane::ExpanderLink link(display.bus(), 0x38, display.module().board());
    ASSERT_TRUE(link.reader());
    const morvane::ControllerCheck checked =
        morvane::hd44780().check(*link.reader(), display.shadow());
    ASSERT_TRUE(checked.result);
    EXPECT_EQ(checked.found, r.found);
    const auto transactions = display.bus().takeTransactions();
    std::string read;
    for (const testing_support::Transaction& t : transactions) {
        if (t.read) {
            if (!read.empty()) {
                read += ' ';
            }
            read += testing_support::transcript(t).substr(4);
        }
    }
    EXPECT_EQ(read, r.read) << testing_support::transcript(transactions);
    if (r.found != morvane::Found::lost) {
        EXPECT_EQ(display.moduleLines(), before);
        EXPECT_EQ(display.moduleCounter(), counterBefore);
        EXPECT_EQ(display.moduleCursor(), cursorBefore);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ControllerCheckRows,
    ::testing::Values(CheckRow{"NothingAmiss", kShown, nothing, "4e 8e 2f 0f 4e 0e", Found::agrees},
                      CheckRow{"APowerCut", kShown, powerCut, "0e 0e 2f 2f 0e 0e", Found::lost},
                      CheckRow{"ANibbleOutOfStep", kShown, nibbleOutOfStep, "8e 4e ff 2f 9e 4e",
                               Found::lost},
                      CheckRow{"TheCounterMoved", kShown, counterMoved, "1e 0e 2f 0f 1e 1e 4e 0e",
                               Found::otherProgram},
                      CheckRow{"AnotherByteUnderTheCounter", kShown, writtenUnderTheCounter,
                               "4e 8e 5f af 4e 9e 4e 0e", Found::otherProgram},
                      // Only the byte under the counter is compared: a change elsewhere waits
                      // for the counter to pass it.
                      CheckRow{"AChangeElsewhereIsNotSeen", kShown, writtenElsewhere,
                               "4e 8e 2f 0f 4e 0e", Found::agrees},
                      // The counter in the gap between the lines' RAM (0x28-0x3f).
                      CheckRow{"TheCounterInTheGap", "print:a pos:40", nothing, "2e 8e 2f 0f 4e 0e",
                               Found::agrees}),
    [](const ::testing::TestParamInfo<CheckRow>& info) { return info.param.name; });

}  // namespace
