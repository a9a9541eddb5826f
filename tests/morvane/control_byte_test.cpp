// The control-byte link's bytes, each controller's initialisation and line
// starts, and the backlight chip: found by its registers at the boards'
// addresses only, lit white, and nothing written to its shared addresses.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "lcdsim/core/packet_receiver.h"
#include "lcdsim/model/st7032.h"
#include "model_bus.h"
#include "morvane/backlight_chip.h"
#include "morvane/control_byte_controllers.h"
#include "morvane/control_byte_writer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using morvane::ControlByteKind;

TEST(ControlByteWriter, PutsEachByteBehindItsControlByte) {
    morvane::ControlByteWriter writer;
    writer.instruction(0x01);
    EXPECT_EQ(writer.take(), (Bytes{0x00, 0x01}));  // Cls
    writer.instruction(0xC0);
    EXPECT_EQ(writer.take(), (Bytes{0x00, 0xC0}));  // Pos(64)
    for (const char c : std::string("Hi")) {
        writer.data(static_cast<std::uint8_t>(c));
    }
    EXPECT_EQ(writer.take(), (Bytes{0x40, 'H', 'i'}));  // Print
    writer.instruction(0x0E);
    EXPECT_EQ(writer.take(), (Bytes{0x00, 0x0E}));  // Curseur(1)
    // Instructions then text in one write: each instruction with Co set.
    writer.instruction(0x38);
    writer.instruction(0x80);
    writer.data('x');
    EXPECT_EQ(writer.take(), (Bytes{0x80, 0x38, 0x80, 0x80, 0x40, 'x'}));
    EXPECT_EQ(writer.take(), Bytes{});
    writer.instruction(0x80);
    EXPECT_EQ(writer.dataFitting(10), 7u);
}

// The initialisation as the controller's own model takes it, one instruction a write.
template <typename Model>
Model initialised(ControlByteKind kind, const morvane::Settings& settings, Bytes* sent = nullptr) {
    Model model(0x3E);
    morvane::ControlByteWriter writer;
    for (const morvane::TimedInstruction& step :
         morvane::controlByteController(kind).initialisation(settings)) {
        writer.instruction(step.instruction);
        const Bytes bytes = writer.take();
        model.write(0x3E, bytes);
        if (sent) {
            sent->push_back(step.instruction);
        }
    }
    return model;
}

TEST(St7032Initialisation, TheDatasheets33VoltSequenceWithItsContrast) {
    morvane::Settings settings;
    Bytes sent;
    const auto model = initialised<lcd::St7032>(ControlByteKind::st7032OrAip31068, settings, &sent);
    EXPECT_EQ(sent, (Bytes{0x38, 0x39, 0x14, 0x70, 0x56, 0x6C, 0x38, 0x0C, 0x01, 0x06}));
    EXPECT_TRUE(model.glassShows());
    EXPECT_EQ(model.contrast(), 32);
    EXPECT_FALSE(model.iconsOn());
    settings.contrast = 63;
    EXPECT_EQ(initialised<lcd::St7032>(ControlByteKind::st7032OrAip31068, settings).contrast(), 63);
    // The waits: 200 ms after the follower, the clear's own, the rest short.
    const auto steps =
        morvane::controlByteController(ControlByteKind::st7032OrAip31068).initialisation(settings);
    EXPECT_GE(steps[5].wait, std::chrono::milliseconds(200));
    EXPECT_GE(steps[8].wait, std::chrono::microseconds(1080));
    EXPECT_GE(steps[0].wait, std::chrono::microseconds(27));
}

TEST(ControlByteControllers, TheFiveOperations0And64AreTheFirstTwoLines) {
    const auto& st7032 = morvane::controlByteController(ControlByteKind::st7032OrAip31068);
    const auto& us2066 = morvane::controlByteController(ControlByteKind::us2066);
    struct Row {
        std::uint8_t hd44780, st7032, us2066;
    };
    for (const Row& row :
         {Row{0, 0x00, 0x00}, Row{5, 0x05, 0x05}, Row{64, 0x40, 0x20}, Row{64 + 19, 0x53, 0x33},
          Row{20, 0x14, 0x40}, Row{84, 0x54, 0x60}, Row{84 + 19, 0x67, 0x73}}) {
        EXPECT_EQ(st7032.address(row.hd44780), row.st7032) << int(row.hd44780);
        EXPECT_EQ(us2066.address(row.hd44780), row.us2066) << int(row.hd44780);
    }
    EXPECT_EQ(morvane::describe(st7032, std::nullopt), "an ST7032i or AiP31068");
    EXPECT_EQ(morvane::describe(st7032, 0x62), "an AiP31068 with a PCA9633 backlight at 0x62");
    EXPECT_FALSE(st7032.readable);
    EXPECT_TRUE(us2066.readable);
}

TEST(BacklightChip, FoundByItsRegistersAtTheBoardsAddressesAndLitWhite) {
    struct Case {
        const char* what;
        std::optional<std::uint8_t> chip;  // a PCA9633 there
        std::optional<std::uint8_t> expected;
        bool readsMany;
    };
    for (const Case& c : {Case{"Grove", 0x62, 0x62, true}, Case{"Waveshare", 0x60, 0x60, true},
                          Case{"Grove on an SMBus host", 0x62, 0x62, false},
                          Case{"none", std::nullopt, std::nullopt, true},
                          Case{"at 0x61: not a board's", 0x61, std::nullopt, true}}) {
        lcd::PacketReceiver receiver(0x27, {0x60, 0x62});  // plain chips, reading 0xFF
        if (c.chip) {
            receiver.setBacklightChip(std::make_unique<lcd::Pca9633>(*c.chip));
        }
        testing_support::ModelBus bus(receiver, c.readsMany);
        const morvane::FoundChip found = morvane::findBacklightChip(bus);
        EXPECT_TRUE(found.result) << c.what;
        EXPECT_EQ(found.address, c.expected) << c.what;
        for (const auto& [address, writes] : bus.writes) {
            EXPECT_TRUE(address == 0x62 || address == 0x60) << c.what;
            EXPECT_EQ(writes, std::vector<Bytes>{Bytes{0x80}}) << c.what << ": more than a pointer";
        }
        if (found.address) {
            EXPECT_TRUE(morvane::lightWhite(bus, *found.address));
            EXPECT_EQ(receiver.backlightColour(), (lcd::Rgb{0xFF, 0xFF, 0xFF})) << c.what;
            EXPECT_FALSE(bus.writes.contains(0x70));
            EXPECT_FALSE(bus.writes.contains(0x03));
        }
    }
}

TEST(BacklightChip, OtherRegistersAreNotAPca9633s) {
    std::array<std::uint8_t, morvane::kPca9633Registers> registers{
        0x81, 0x05, 0, 0, 0, 0, 0xFF, 0, 0, 0xE2, 0xE4, 0xE8, 0xE0};
    EXPECT_TRUE(morvane::isPca9633(registers));
    auto undriven = registers;
    undriven.fill(0xFF);
    EXPECT_FALSE(morvane::isPca9633(undriven));
    auto noEcho = registers;
    noEcho[0] = 0x01;
    EXPECT_FALSE(morvane::isPca9633(noEcho));
    auto oddAddress = registers;
    oddAddress[12] = 0xE1;
    EXPECT_FALSE(morvane::isPca9633(oddAddress));
}

}  // namespace
