// The MCP23017 plate through the library's display, from each state its chip
// may be found in: at power-on, as its own software leaves it, in BANK=1 (as
// the MCP23008's set-up used to leave it). The text shows, the backlight is
// white, the buttons stay inputs with their pull-ups, port A's other pins keep
// what was set, IOCON ends in BANK=0.
#include <gtest/gtest.h>

#include <vector>

#include "morvane/buses/open_bus.h"
#include "morvane/display/display.h"
#include "temp_dir.h"
#include "virtual_bus.h"
#include "wire/mcp23017.h"
#include "wire/plate.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace mcp17 = wire::mcp23017;

struct State {
    const char* name;
    std::vector<Bytes> written;  // by the chip's own software, before the library
};

void PrintTo(const State& s, std::ostream* os) {
    *os << s.name;
}

class PlateStates : public ::testing::TestWithParam<State> {};

TEST_P(PlateStates, ShowsTheTextWhiteWithTheButtonsInputs) {
    testing_support::TempDir dir;
    testing_support::VirtualBus bus{dir.file("lcd.sock"), 0x20, wire::kMcp23017PlateBoard};
    bus.withModule([](lcd::Module& m) {
        for (const Bytes& transaction : GetParam().written) {
            m.receive(transaction);
        }
    });
    morvane::System system;
    system.openDevice = morvane::openDevice;
    morvane::Display display(
        [&](const morvane::Settings& s) { return morvane::findDisplay(s, system); });
    morvane::Settings settings;
    settings.device = bus.path();
    settings.address = 0x20;
    ::testing::internal::CaptureStderr();
    display.init(settings);
    display.print("Plate");
    const std::string said = ::testing::internal::GetCapturedStderr();
    bus.settle();
    const auto check = [&](const char* when) {
        bus.withModule([&](lcd::Module& m) {
            const lcd::Mcp23017& chip = m.mcp23017();
            EXPECT_EQ(m.controller().rows({16, 2})[0], "Plate           ") << when;
            EXPECT_EQ(m.litLeds(), wire::plate::kRed | wire::plate::kGreen | wire::plate::kBlue)
                << when;
            EXPECT_EQ(chip.reg(mcp17::Kind::iodir, mcp17::Port::a) & wire::plate::kButtonPins,
                      wire::plate::kButtonPins)
                << when;
            EXPECT_EQ(chip.reg(mcp17::Kind::gppu, mcp17::Port::a) & wire::plate::kButtonPins,
                      wire::plate::kButtonPins)
                << when;
            EXPECT_FALSE(chip.bank1()) << when;
        });
    };
    check("after the print");
    EXPECT_EQ(said, "morvane: " + bus.path() +
                        ": display at 0x20, wiring mcp23017-plate, backlight on low, reads back\n");
    // GPA5, outside the plate's wiring, keeps what its software set.
    bus.withModule([](lcd::Module& m) {
        EXPECT_EQ(m.mcp23017().reg(mcp17::Kind::olat, mcp17::Port::a) & 0x20,
                  GetParam().written.empty() ? 0 : 0x20);
    });
}

const State kStates[] = {
    {"power_on", {}},
    {"as_its_software_leaves_it",
     {{mcp17::kIodirA, 0x1F, 0x00}, {mcp17::kGppuA, 0x1F}, {mcp17::kOlatA, 0x20 | 0xC0, 0x9A}}},
    {"bank1_as_the_old_set_up_left_it",
     {{0x05, 0x20}, {mcp17::kOlatA, 0x20, 0x00}, {mcp17::kIodirA, 0x01}, {0x0A, 0xFA}}},
};

INSTANTIATE_TEST_SUITE_P(States, PlateStates, ::testing::ValuesIn(kStates),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
