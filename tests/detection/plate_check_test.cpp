// The busy-flag check behind an MCP23017: a plate's display answers in either
// register map, whatever its controller's state; a bare chip, or one whose
// port B pins something else holds, does not, and its registers end as found.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "lcdsim/model/mcp23017.h"
#include "lcdsim/model/module.h"
#include "morvane/kinds/plate_check.h"
#include "wire/mcp23017.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace mcp17 = wire::mcp23017;

// The bus into whatever answers: a write's bytes, a read's bytes one by one.
class ModelBus final : public morvane::Bus {
public:
    ModelBus(std::function<void(std::span<const std::uint8_t>)> write,
             std::function<std::uint8_t()> read)
        : Bus("model"), write_(std::move(write)), read_(std::move(read)) {}

    morvane::BusResult write(std::uint8_t, std::span<const std::uint8_t> bytes) override {
        write_(bytes);
        return {};
    }
    morvane::BusResult read(std::uint8_t, std::span<std::uint8_t> into) override {
        for (std::uint8_t& byte : into) {
            byte = read_();
        }
        return {};
    }

private:
    std::function<void(std::span<const std::uint8_t>)> write_;
    std::function<std::uint8_t()> read_;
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
    lcd::Module module(wire::kMcp23017PlateBoard);
    for (const Bytes& transaction : GetParam().state) {
        module.receive(transaction);
    }
    ModelBus bus([&](auto bytes) { module.receive(bytes); }, [&] { return module.portRead(); });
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
        lcd::Mcp23017 chip;
        for (const Bytes& transaction : c.state) {
            chip.write(transaction);
        }
        const Bytes before = registers(chip);
        ModelBus bus([&](auto bytes) { chip.write(bytes); }, [&] { return chip.read(0, c.held); });
        const morvane::PlateCheck check =
            morvane::checkPlate(bus, 0x20, c.bank1, wire::kMcp23017PlateWiring);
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
        lcd::Mcp23017 chip;
        for (const Bytes& transaction : c.state) {
            chip.write(transaction);
        }
        const Bytes before = registers(chip);
        int registerWrites = 0;
        ModelBus bus(
            [&](auto bytes) {
                registerWrites += bytes.size() > 1 ? 1 : 0;
                chip.write(bytes);
            },
            [&] { return chip.read(); });
        const morvane::PlateCheck check =
            morvane::checkPlate(bus, 0x20, false, wire::kMcp23017PlateWiring);
        ASSERT_TRUE(check.result) << c.name;
        EXPECT_FALSE(check.displayAnswers) << c.name;
        EXPECT_EQ(registerWrites, 0) << c.name;
        EXPECT_EQ(registers(chip), before) << c.name;
    }
}

}  // namespace
