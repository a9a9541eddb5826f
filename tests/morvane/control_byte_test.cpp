// The control-byte link's bytes, each controller's initialisation and line
// starts, and the backlight chip: found by its registers at the boards'
// addresses only, lit white, and nothing written to its shared addresses.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "lcdsim/core/packet_receiver.h"
#include "lcdsim/model/st7032.h"
#include "module_bus.h"
#include "morvane/kinds/backlight_chip.h"
#include "morvane/kinds/control_byte_controllers.h"
#include "morvane/kinds/control_byte_link.h"
#include "morvane/kinds/module_kinds.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// An ST7032i at 0x3E behind lcdsim's receiving end, and the link to it.
struct St7032OnABus {
    lcd::PacketReceiver receiver{0x27};
    testing_support::ModuleBus bus{receiver, true};
    morvane::ControlByteLink link{bus, 0x3E};

    St7032OnABus() {
        receiver.setControlByteDisplay(
            lcd::makeControlByteDisplay(lcd::ControllerKind::st7032, 0x3E));
    }
    const lcd::St7032& model() const {
        return static_cast<const lcd::St7032&>(*receiver.controlByteDisplay());
    }
    // What was written since the last call.
    std::vector<Bytes> writes() { return std::exchange(bus.writes[0x3E], {}); }
};

TEST(ControlByteLink, EachOperationsBytes) {
    St7032OnABus on;
    const morvane::ControlByteController& st7032 = morvane::st7032();
    EXPECT_EQ(st7032.clear(on.link), std::chrono::microseconds(1080));
    ASSERT_TRUE(on.link.flush());
    EXPECT_EQ(on.writes(), std::vector<Bytes>{(Bytes{0x00, 0x01})});  // LCD_Cls
    st7032.moveTo(on.link, 64);
    ASSERT_TRUE(on.link.flush());
    EXPECT_EQ(on.writes(), std::vector<Bytes>{(Bytes{0x00, 0xC0})});  // LCD_Pos(64)
    for (const char c : std::string("Hi")) {
        on.link.data(static_cast<std::uint8_t>(c));
    }
    ASSERT_TRUE(on.link.flush());
    EXPECT_EQ(on.writes(), std::vector<Bytes>{(Bytes{0x40, 'H', 'i'})});  // LCD_Print
    st7032.cursor(on.link, true);
    ASSERT_TRUE(on.link.flush());
    EXPECT_EQ(on.writes(), std::vector<Bytes>{(Bytes{0x00, 0x0E})});  // LCD_Curseur(1)
    // Instructions then text: each run a write led by its own control byte.
    st7032.moveTo(on.link, 0);
    st7032.entryMode(on.link);
    on.link.data('x');
    ASSERT_TRUE(on.link.flush());
    EXPECT_EQ(on.writes(), (std::vector<Bytes>{{0x00, 0x80, 0x06}, {0x40, 'x'}}));
    ASSERT_TRUE(on.link.flush());
    EXPECT_EQ(on.writes(), std::vector<Bytes>{});
    EXPECT_EQ(on.link.dataFitting(512), 511u);
    EXPECT_EQ(on.link.reader(), nullptr);
}

TEST(St7032Initialisation, TheDatasheets33VoltSequenceWithItsContrast) {
    for (const int contrast : {32, 0, 63}) {
        St7032OnABus on;
        morvane::Settings settings;
        settings.contrast = static_cast<std::uint8_t>(contrast);
        std::vector<std::chrono::microseconds> waits;
        const morvane::BusResult ok = morvane::st7032().initialise(
            on.link, false, settings, [&](std::chrono::microseconds settle) {
                waits.push_back(settle);
                return on.link.flush();
            });
        EXPECT_TRUE(ok);
        Bytes sent;
        for (const Bytes& write : on.writes()) {
            ASSERT_EQ(write.size(), 2u);
            EXPECT_EQ(write[0], 0x00);
            sent.push_back(write[1]);
        }
        EXPECT_EQ(sent, (Bytes{0x38, 0x39, 0x14, static_cast<std::uint8_t>(0x70 | (contrast & 15)),
                               static_cast<std::uint8_t>(0x54 | contrast >> 4), 0x6C, 0x38, 0x0C,
                               0x01, 0x06}))
            << contrast;
        EXPECT_TRUE(on.model().glassShows());
        EXPECT_EQ(on.model().contrast(), contrast);
        EXPECT_FALSE(on.model().iconsOn());
        // The waits: 200 ms after the follower, the clear's own, the rest short.
        ASSERT_EQ(waits.size(), 10u);
        EXPECT_GE(waits[5], std::chrono::milliseconds(200));
        EXPECT_GE(waits[8], std::chrono::microseconds(1080));
        EXPECT_GE(waits[0], std::chrono::microseconds(27));
    }
}

TEST(ControlByteControllers, TheOperations0And64AreTheFirstTwoLines) {
    struct Row {
        std::uint8_t operation, st7032, us2066;
    };
    for (const Row& row :
         {Row{0, 0x00, 0x00}, Row{5, 0x05, 0x05}, Row{64, 0x40, 0x20}, Row{64 + 19, 0x53, 0x33},
          Row{20, 0x14, 0x40}, Row{84, 0x54, 0x60}, Row{84 + 19, 0x67, 0x73}}) {
        EXPECT_EQ(morvane::st7032().address(row.operation), row.st7032) << int(row.operation);
        EXPECT_EQ(morvane::us2066().address(row.operation), row.us2066) << int(row.operation);
    }
    EXPECT_EQ(morvane::describe(morvane::st7032Kind(), std::nullopt), "an ST7032i or AiP31068");
    EXPECT_EQ(morvane::describe(morvane::st7032Kind(), 0x62),
              "an AiP31068 with a PCA9633 backlight at 0x62");
    EXPECT_EQ(morvane::describe(morvane::us2066Kind(), std::nullopt), "a US2066 character OLED");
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
        testing_support::ModuleBus bus(receiver, c.readsMany);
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
