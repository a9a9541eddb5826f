// Telling apart what answers at 0x3C-0x3E: each kind at each of its addresses,
// beside a PCF8574A backpack, a graphic OLED with its status 0x00 and 0x40, an
// SX1509-like register chip at 0x3E, on a bus that reads many bytes at once and
// on one that reads one; and what was written where: lone control bytes only,
// and only at the address looked at.
#include "morvane/finding/control_byte_probe.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lcdsim/core/packet_receiver.h"
#include "lcdsim/model/graphic_oled.h"
#include "module_bus.h"
#include "wire/framing.h"

namespace {

namespace framing = wire::framing;
using Bytes = std::vector<std::uint8_t>;
using morvane::WhatAnswers;

// An SX1509's registers as it powers on, behind a pointer the first byte sets;
// reads move the pointer on.
class Sx1509Like final : public lcd::BusDevice {
public:
    bool answers(std::uint8_t address, bool) const override { return address == 0x3E; }
    void write(std::uint8_t, std::span<const std::uint8_t> bytes) override {
        if (!bytes.empty()) {
            pointer_ = bytes[0];
        }
    }
    std::uint8_t read(std::uint8_t) override {
        const std::uint8_t at = pointer_++;
        return at >= 0x0E && at <= 0x13 ? 0xFF : 0x00;  // RegDir, RegData, RegInterruptMask
    }
    void powerOn() override { pointer_ = 0; }

private:
    std::uint8_t pointer_ = 0;
};

struct Case {
    const char* what;
    std::uint8_t address;  // the one looked at
    // Puts the devices on the bus, a backpack module at `module`'s address if any.
    std::function<void(lcd::PacketReceiver&)> build;
    WhatAnswers expected;
    std::uint8_t module = 0x27;  // the backpack's address, where nothing else is
};

void controller(lcd::PacketReceiver& bus, lcd::ControllerKind kind, std::uint8_t address) {
    bus.setControlByteDisplay(lcd::makeControlByteDisplay(kind, address));
}

// A US2066 some text was printed on: its counter stands at address.
void usedOled(lcd::PacketReceiver& bus, std::uint8_t address, std::uint8_t counter) {
    controller(bus, lcd::ControllerKind::us2066, address);
    bus.take(Bytes{framing::writeHeader(address), 0x80, static_cast<std::uint8_t>(0x80 | counter)});
}

const std::vector<Case>& cases() {
    using K = lcd::ControllerKind;
    static const std::vector<Case> all{
        {"AiP31068 at 0x3E", 0x3E, [](auto& b) { controller(b, K::aip31068, 0x3E); },
         WhatAnswers::unreadableController},
        {"ST7032i at 0x3E", 0x3E, [](auto& b) { controller(b, K::st7032, 0x3E); },
         WhatAnswers::unreadableController},
        {"AiP31068 beside a backpack at 0x3F", 0x3E,
         [](auto& b) { controller(b, K::aip31068, 0x3E); }, WhatAnswers::unreadableController,
         0x3F},
        {"US2066 at 0x3C as it powers on", 0x3C, [](auto& b) { controller(b, K::us2066, 0x3C); },
         WhatAnswers::graphicOrOled},
        {"US2066 at 0x3D, its counter at 5", 0x3D, [](auto& b) { usedOled(b, 0x3D, 0x05); },
         WhatAnswers::characterOled},
        {"US2066 at 0x3C, at its fourth line", 0x3C, [](auto& b) { usedOled(b, 0x3C, 0x60); },
         WhatAnswers::characterOled},
        {"US2066 at 0x3C, at its second line (0x40)", 0x3C,
         [](auto& b) { usedOled(b, 0x3C, 0x40); }, WhatAnswers::graphicOrOled},
        {"PCF8574A backpack at 0x3C", 0x3C, [](auto&) {}, WhatAnswers::pcf8574a, 0x3C},
        {"PCF8574A backpack at 0x3D", 0x3D, [](auto&) {}, WhatAnswers::pcf8574a, 0x3D},
        {"PCF8574A backpack at 0x3E", 0x3E, [](auto&) {}, WhatAnswers::pcf8574a, 0x3E},
        {"PCF8574A at 0x3E beside an OLED at 0x3C", 0x3E,
         [](auto& b) { b.addDevice(std::make_unique<lcd::GraphicOled>(0x3C, true)); },
         WhatAnswers::pcf8574a, 0x3E},
        {"graphic OLED off (status 0x40) at 0x3C", 0x3C,
         [](auto& b) { b.addDevice(std::make_unique<lcd::GraphicOled>(0x3C, false)); },
         WhatAnswers::graphicOrOled},
        {"graphic OLED on (status 0x00) at 0x3D", 0x3D,
         [](auto& b) { b.addDevice(std::make_unique<lcd::GraphicOled>(0x3D, true)); },
         WhatAnswers::graphicOrOled},
        {"graphic OLED on at 0x3C beside a backpack at 0x3D", 0x3C,
         [](auto& b) { b.addDevice(std::make_unique<lcd::GraphicOled>(0x3C, true)); },
         WhatAnswers::graphicOrOled, 0x3D},
        {"SX1509-like registers at 0x3E", 0x3E,
         [](auto& b) { b.addDevice(std::make_unique<Sx1509Like>()); }, WhatAnswers::otherChip},
        {"nothing at 0x3E", 0x3E, [](auto&) {}, WhatAnswers::nobody},
    };
    return all;
}

std::unique_ptr<lcd::PacketReceiver> busFor(const Case& c) {
    auto bus = std::make_unique<lcd::PacketReceiver>(c.module);
    c.build(*bus);
    return bus;
}

TEST(ControlByteProbe, TellsEachKindApartWritingOnlyLoneControlBytesWhereItLooks) {
    for (const Case& c : cases()) {
        const auto receiver = busFor(c);
        testing_support::ModuleBus bus(*receiver, true);
        const morvane::Probed probed = morvane::probeControlBytes(bus, c.address);
        EXPECT_TRUE(probed.result) << c.what;
        EXPECT_EQ(probed.answering, c.expected) << c.what;
        for (const auto& [address, writes] : bus.writes) {
            EXPECT_EQ(address, c.address) << c.what << ": written elsewhere";
            for (const Bytes& write : writes) {
                EXPECT_TRUE(write == Bytes{0x00} || write == Bytes{0x80})
                    << c.what << ": more than a lone control byte";
            }
        }
    }
}

// An SMBus host reads a byte at a time: the SX1509 can no longer be told by its
// registers, and what is left unclear is not taken for a display.
TEST(ControlByteProbe, OnAHostThatReadsOneByteTheRestStillHolds) {
    for (const Case& c : cases()) {
        const auto receiver = busFor(c);
        testing_support::ModuleBus bus(*receiver, false);
        const WhatAnswers expected =
            c.expected == WhatAnswers::otherChip ? WhatAnswers::unclear : c.expected;
        EXPECT_EQ(morvane::probeControlBytes(bus, c.address).answering, expected) << c.what;
    }
}

TEST(ControlByteProbe, TheDecisionFromTheReads) {
    using Reads = morvane::ProbeReads;
    const Bytes zeros(16, 0x00), off(16, 0x40), ones(16, 0xFF), single(16, 0x80);
    struct Row {
        const char* what;
        std::uint8_t address;
        Reads reads;
        WhatAnswers expected;
    };
    const Row rows[] = {
        {"no read acknowledged at 0x3E", 0x3E, {}, WhatAnswers::unreadableController},
        {"no read acknowledged at 0x3C", 0x3C, {}, WhatAnswers::unclear},
        {"undriven reads at 0x3E", 0x3E, {ones, {}}, WhatAnswers::unreadableController},
        {"undriven reads at 0x3D", 0x3D, {ones, {}}, WhatAnswers::unclear},
        {"pins echo 0x00 then 0x80", 0x3D, {zeros, single}, WhatAnswers::pcf8574a},
        {"status 0x40 both times", 0x3C, {off, off}, WhatAnswers::graphicOrOled},
        {"status 0x40 both times at 0x3E", 0x3E, {off, off}, WhatAnswers::unclear},
        {"status 0x00, then busy", 0x3C, {zeros, Bytes(16, 0xC0)}, WhatAnswers::unclear},
        {"a counter at 0x13", 0x3C, {Bytes(16, 0x13), {}}, WhatAnswers::characterOled},
        {"a counter-like byte at 0x3E", 0x3E, {Bytes(16, 0x13), {}}, WhatAnswers::unclear},
        {"bytes that differ", 0x3E, {Bytes{0, 0, 0xFF}, {}}, WhatAnswers::otherChip},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(morvane::tellApart(row.address, row.reads), row.expected) << row.what;
    }
}

}  // namespace
