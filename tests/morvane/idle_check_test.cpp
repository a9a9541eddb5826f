// The HD44780's idle check on the controller model, straight through its backpack's pins:
// what it tells from what it reads, as rows of what the program asked for and
// what happened to the module since. Every row's reads are ones the datasheet
// allows; the model's data register answers as the chip's would.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "lcdsim/model/module.h"
#include "module_bus.h"
#include "morvane/display/shadow.h"
#include "morvane/kinds/expander_link.h"
#include "morvane/kinds/hd44780_controller.h"
#include "port_driver.h"
#include "wire/wiring.h"

namespace {

using morvane::Found;
using testing_support::PortDriver;

constexpr std::uint8_t kAt = 0x27;

// What the program asked for: text from address 0, then the counter moved.
struct Asked {
    std::string text;
    std::optional<std::uint8_t> moveTo;
};

struct CheckCase {
    const char* name;
    Asked asked;
    // What befell the module after the program's writes.
    std::function<void(lcd::Module&, PortDriver&)> since;
    Found found;
};

void PrintTo(const CheckCase& c, std::ostream* os) {
    *os << c.name;
}

void nothing(lcd::Module&, PortDriver&) {}
void powerCut(lcd::Module& m, PortDriver&) {
    m.powerCycle();
}
// A glitch on E: one nibble more than was sent.
std::function<void(lcd::Module&, PortDriver&)> extraPulse(bool rs, std::uint8_t nibble) {
    return [=](lcd::Module&, PortDriver& driver) { driver.nibble(rs, nibble); };
}

const Asked kHello{"Hello", {}};
const Asked kQuoted{"\"Q\" is quoted", 0x00};
const Asked kBlank{"", {}};
const Asked kSecondLine{"Hello", 0x48};

class CheckTest : public ::testing::TestWithParam<CheckCase> {};

TEST_P(CheckTest, TellsWhatHappenedWhateverTheTextAndLeavesTheCounter) {
    const CheckCase& c = GetParam();
    testing_support::ModuleBus bus(kAt);
    lcd::Module& module = bus.module();
    PortDriver driver(module);
    morvane::Shadow shadow;
    driver.initialise();
    for (const char ch : c.asked.text) {
        // A data byte missed its second E pulse where the text has a '~'.
        if (ch == '~') {
            driver.nibble(true, '~' >> 4);
        } else {
            driver.write(true, static_cast<std::uint8_t>(ch));
        }
        shadow.write(static_cast<std::uint8_t>(ch));
    }
    if (c.asked.moveTo) {
        driver.command(0x80 | *c.asked.moveTo);
        shadow.moveTo(*c.asked.moveTo);
    }
    c.since(module, driver);
    const auto rows = module.controller().rows({16, 2});
    const auto cursor = module.controller().cursor({16, 2});

    morvane::ExpanderLink link(bus, kAt, module.board());
    const morvane::ControllerCheck checked = morvane::hd44780().check(*link.reader(), shadow);
    ASSERT_TRUE(checked.result);
    EXPECT_EQ(checked.found, c.found);
    if (c.found != Found::lost) {
        // Reads only, and the counter put back: the glass and cursor as they were.
        EXPECT_EQ(module.controller().rows({16, 2}), rows);
        EXPECT_EQ(module.controller().cursor({16, 2}).column, cursor.column);
        EXPECT_EQ(module.controller().cursor({16, 2}).row, cursor.row);
        EXPECT_TRUE(module.controller().fourBit());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CheckTest,
    ::testing::Values(
        CheckCase{"text_in_order", kHello, nothing, Found::agrees},
        // The data read right after the writes would give the 'o' written last.
        CheckCase{"counter_past_the_text", {"Hello", 0x03}, nothing, Found::agrees},
        CheckCase{"quoted_with_the_counter_at_0", kQuoted, nothing, Found::agrees},
        CheckCase{"blank", kBlank, nothing, Found::agrees},
        CheckCase{"second_line", kSecondLine, nothing, Found::agrees},
        CheckCase{"counter_with_like_halves", {"Hello", 0x11}, nothing, Found::agrees},
        // After a power cut: 8-bit interface, display off, blank, counter 0.
        CheckCase{"power_cut_blank", kBlank, powerCut, Found::lost},
        CheckCase{"power_cut_hello", kHello, powerCut, Found::lost},
        CheckCase{"power_cut_quoted_counter_at_0", kQuoted, powerCut, Found::lost},
        CheckCase{"power_cut_second_line", kSecondLine, powerCut, Found::lost},
        CheckCase{"power_cut_counter_0x44", {"", 0x44}, powerCut, Found::lost},
        // One E pulse too many: the halves of every byte after it swapped.
        CheckCase{"extra_pulse_instruction_nibble_0", kHello, extraPulse(false, 0x0), Found::lost},
        CheckCase{"extra_pulse_data_nibble_f", kSecondLine, extraPulse(true, 0xF), Found::lost},
        CheckCase{"extra_pulse_blank_at_0", kBlank, extraPulse(false, 0x3), Found::lost},
        CheckCase{"extra_pulse_quoted_at_0", kQuoted, extraPulse(true, 0x2), Found::lost},
        CheckCase{"extra_pulse_like_halves", {"Hello", 0x22}, extraPulse(true, 0x7), Found::lost},
        // One E pulse missed in a data byte.
        CheckCase{"missed_pulse_in_the_text", {"Hi~", {}}, nothing, Found::lost},
        CheckCase{"missed_pulse_then_counter_0", {"Hi~", 0x00}, nothing, Found::lost},
        CheckCase{"missed_pulse_at_the_end_of_line_one",
                  {std::string(39, 'x') + "~", {}},
                  nothing,
                  Found::lost},
        // In order, but showing what another program wrote.
        CheckCase{"other_program_printed_on", kHello,
                  [](lcd::Module&, PortDriver& d) { d.text("BBB"); }, Found::otherProgram},
        CheckCase{"other_program_moved_the_counter", kHello,
                  [](lcd::Module&, PortDriver& d) { d.command(0x80 | 0x40); }, Found::otherProgram},
        CheckCase{"other_program_wrote_under_the_counter",
                  {"Hello", 0x01},
                  [](lcd::Module&, PortDriver& d) {
                      d.text("X");
                      d.command(0x80 | 0x01);
                  },
                  Found::otherProgram},
        CheckCase{"other_program_cleared", kHello,
                  [](lcd::Module&, PortDriver& d) { d.command(0x01); }, Found::otherProgram},
        CheckCase{"other_program_initialised_and_printed", kQuoted,
                  [](lcd::Module&, PortDriver& d) {
                      d.initialise();
                      d.text("BBBBBBB");
                  },
                  Found::otherProgram}),
    [](const ::testing::TestParamInfo<CheckCase>& info) { return info.param.name; });

// Through an 8-bit interface a power cut leaves the controller in step: only
// the reset's one-line mode tells it, on a blank display too. A board wired
// for 8 bits: an MCP23017's port A on D0-D7, RS, RW and E on GPB7-GPB5.
TEST(CheckThroughEightBits, TellsAPowerCutByTheCounterStepAfter0x27) {
    const wire::Board board{
        wire::Expander::mcp23017,
        {0x8000, 0x4000, 0x2000, {0x10, 0x20, 0x40, 0x80}, 0, true, {0x01, 0x02, 0x04, 0x08}}};
    struct Case {
        const char* name;
        const char* text;
        bool powerCut;
        Found found;
    };
    const Case cases[] = {
        {"text", "Hello", false, Found::agrees},
        {"blank", "", false, Found::agrees},
        {"power cut", "Hello", true, Found::lost},
        {"power cut, blank", "", true, Found::lost},
    };
    for (const Case& c : cases) {
        testing_support::ModuleBus bus(0x20, board);
        morvane::ExpanderLink link(bus, 0x20, board);
        ASSERT_TRUE(link.setUp());
        ASSERT_TRUE(morvane::hd44780().initialise(link, false, morvane::Settings{},
                                                  [&](auto) { return link.flush(); }));
        morvane::Shadow shadow;
        for (const char* ch = c.text; *ch; ++ch) {
            link.data(static_cast<std::uint8_t>(*ch));
            shadow.write(static_cast<std::uint8_t>(*ch));
        }
        ASSERT_TRUE(link.flush());
        if (c.powerCut) {
            bus.module().powerCycle();
            ASSERT_TRUE(link.setUp());  // the expander's own set-up, lost with it
        }
        lcd::Controller& controller = bus.module().controller();
        const auto rows = controller.rows({16, 2});
        const std::uint8_t counter = controller.addressCounter();
        const morvane::ControllerCheck checked = morvane::hd44780().check(*link.reader(), shadow);
        ASSERT_TRUE(checked.result) << c.name;
        EXPECT_EQ(checked.found, c.found) << c.name;
        EXPECT_EQ(controller.rows({16, 2}), rows) << c.name;
        if (c.found != Found::lost) {
            EXPECT_EQ(controller.addressCounter(), counter) << c.name;
        }
    }
}

}  // namespace
