// The busy-flag check behind an MCP23017: a plate's display answers in either
// register map, whatever its controller's state; a bare chip, or one whose
// port B pins something else holds, does not, and its registers end as found.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "lcdsim/model/bus_device.h"
#include "lcdsim/model/mcp23017.h"
#include "lcdsim/model/module.h"
#include "module_bus.h"
#include "morvane/kinds/plate_check.h"
#include "wire/mcp23017.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace mcp17 = wire::mcp23017;

// A bare MCP23017 at 0x20, as on an I/O board, with some of its pins held
// from outside.
class BareChip final : public lcd::BusDevice {
public:
    explicit BareChip(wire::PinMask held) : held_(held) {}
    bool answers(std::uint8_t address, bool) const override { return address == 0x20; }
    void write(std::uint8_t, std::span<const std::uint8_t> bytes) override { chip.write(bytes); }
    std::uint8_t read(std::uint8_t) override { return chip.read(0, held_); }
    void powerOn() override { chip.powerOn(); }

    lcd::Mcp23017 chip;

private:
    wire::PinMask held_;
};

// The bus with that chip on it, and no module: the one at 0x38 stays silent.
struct BareBus {
    explicit BareBus(wire::PinMask held = 0) {
        auto device = std::make_unique<BareChip>(held);
        chip = &device->chip;
        bus.addDevice(std::move(device));
    }
    testing_support::ModuleBus bus;
    lcd::Mcp23017* chip = nullptr;
};

Bytes registers(const lcd::Mcp23017& chip) {
    Bytes all;
    for (int kind = 0; kind < mcp17::kKindCount; ++kind) {
        for (const auto port : {mcp17::Port::a, mcp17::Port::b}) {
            all.push_back(chip.reg(static_cast<mcp17::Kind>(kind), port));
        }
    }
    return all;
}

struct PlateState {
    const char* name;
    std::vector<Bytes> state;
    bool bank1;
};

void PrintTo(const PlateState& s, std::ostream* os) {
    *os << s.name;
}

class PlateAnswers : public ::testing::TestWithParam<PlateState> {};

TEST_P(PlateAnswers, InEitherMapAndAnyControllerState) {
    testing_support::ModuleBus bus(0x20, wire::kMcp23017PlateBoard);
    lcd::Module& module = bus.module();
    for (const Bytes& transaction : GetParam().state) {
        module.receive(transaction);
    }
    const morvane::PlateCheck check =
        morvane::checkPlate(bus, 0x20, GetParam().bank1, wire::kMcp23017PlateWiring);
    ASSERT_TRUE(check.result);
    EXPECT_TRUE(check.displayAnswers);
    EXPECT_EQ(module.mcp23017().bank1(), GetParam().bank1);  // the map is left as it is
    // No button pin was made an output.
    EXPECT_EQ(module.mcp23017().reg(mcp17::Kind::iodir, mcp17::Port::a) & 0x1F, 0x1F);
}

const PlateState kPlateStates[] = {
    {"power_on", {}, false},
    {"bank1", {{mcp17::kIoconBank0, mcp17::kBank}}, true},
    {"bank1_byte_mode", {{mcp17::kIoconBank0, 0xFA}}, true},
    // Its own software's: port B outputs, the controller left after one E pulse
    // with RW high.
    {"after_a_read_pulse",
     {{mcp17::kIodirA, 0x1F, 0x00},
      {mcp17::kOlatB, 0x00},
      {mcp17::kOlatB, 0x40 | 0x20},
      {mcp17::kOlatB, 0x40}},
     false},
    // As a check that found the display leaves it, when the set-up after it
    // never came (a wiring refused): RS, RW and E outputs, low; D4-D7 inputs.
    {"as_the_check_leaves_it",
     {{mcp17::kIodirA, 0xFF, 0x1F}, {mcp17::bank0Address(mcp17::Kind::gppu, mcp17::Port::b), 0x1E}},
     false},
    // Another program left port B's inputs read inverted: the check reads through it.
    {"ipolb_set", {{mcp17::bank0Address(mcp17::Kind::ipol, mcp17::Port::b), 0xFF}}, false},
    {"ipolb_on_the_data_pins",
     {{mcp17::bank0Address(mcp17::Kind::ipol, mcp17::Port::b), 0x1E}},
     false},
};

INSTANTIATE_TEST_SUITE_P(States, PlateAnswers, ::testing::ValuesIn(kPlateStates),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PlateCheck, ABareChipDoesNotAnswerAndEndsAsFound) {
    struct Case {
        const char* name;
        std::vector<Bytes> state;
        wire::PinMask held;  // port B pins something outside holds low
        bool bank1;
    };
    const Case cases[] = {
        {"power-on", {}, 0, false},
        {"relay board", {{mcp17::kIodirA, 0x00, 0x00}, {mcp17::kOlatA, 0x81, 0xFF}}, 0, false},
        {"inputs held low", {{mcp17::kGppuA, 0x00, 0xFF}}, 0x1E00, false},
        {"bank1", {{mcp17::kIodirA, 0x00, 0x00}, {mcp17::kIoconBank0, mcp17::kBank}}, 0, true},
    };
    for (const Case& c : cases) {
        BareBus on(c.held);
        lcd::Mcp23017& chip = *on.chip;
        for (const Bytes& transaction : c.state) {
            chip.write(transaction);
        }
        const Bytes before = registers(chip);
        const morvane::PlateCheck check =
            morvane::checkPlate(on.bus, 0x20, c.bank1, wire::kMcp23017PlateWiring);
        ASSERT_TRUE(check.result) << c.name;
        EXPECT_FALSE(check.displayAnswers) << c.name;
        EXPECT_EQ(registers(chip), before) << c.name;
    }
}

// An I/O board's outputs on port B keep their levels: where RS, RW or E is an
// output other than as a plate's set-up leaves it, no register is written.
TEST(PlateCheck, AnotherBoardsOutputsAreNeverDriven) {
    struct Case {
        const char* name;
        std::vector<Bytes> state;
    };
    const Case cases[] = {
        {"port B all outputs, all high (relays on)",
         {{mcp17::kIodirA, 0xFF, 0x00}, {mcp17::kOlatA, 0x00, 0xFF}}},
        {"E alone an output, low", {{mcp17::kIodirA, 0xFF, 0xDF}}},
        {"RS and RW outputs, high, the data pins inputs",
         {{mcp17::kIodirA, 0xFF, 0x3F}, {mcp17::kOlatA, 0x00, 0xC0}}},
    };
    for (const Case& c : cases) {
        BareBus on;
        lcd::Mcp23017& chip = *on.chip;
        for (const Bytes& transaction : c.state) {
            chip.write(transaction);
        }
        const Bytes before = registers(chip);
        const morvane::PlateCheck check =
            morvane::checkPlate(on.bus, 0x20, false, wire::kMcp23017PlateWiring);
        ASSERT_TRUE(check.result) << c.name;
        EXPECT_FALSE(check.displayAnswers) << c.name;
        const auto registerWrites =
            std::count_if(on.bus.writes[0x20].begin(), on.bus.writes[0x20].end(),
                          [](const Bytes& bytes) { return bytes.size() > 1; });
        EXPECT_EQ(registerWrites, 0) << c.name;
        EXPECT_EQ(registers(chip), before) << c.name;
    }
}

}  // namespace
