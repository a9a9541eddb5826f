// The PCF8575 backpack's model: two bytes a port value, P00-P07 first, both in
// writes and in reads, each read starting over at P00-P07 with no write before
// it; all pins high at power-on, which leaves E and RW high and the controller
// driving D0-D7.
#include "lcdsim/model/pcf8575.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "lcdsim/model/module.h"
#include "wire/wiring.h"

namespace {

std::vector<std::uint8_t> readBytes(lcd::Module& module, std::size_t count) {
    module.startRead();
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < count; ++i) {
        bytes.push_back(module.portRead());
    }
    return bytes;
}

TEST(Pcf8575, ReadsStartAtP00WhateverCameBefore) {
    lcd::Module module(wire::kPcf8575Board);
    // At power-on E, RW and RS are high: the controller drives its data
    // register (the blank at DDRAM 0) on P00-P07; P10-P17 read high.
    EXPECT_EQ(readBytes(module, 4), (std::vector<std::uint8_t>{0x20, 0xFF, 0x20, 0xFF}));
    EXPECT_EQ(readBytes(module, 3), (std::vector<std::uint8_t>{0x20, 0xFF, 0x20}));
    EXPECT_EQ(readBytes(module, 2), (std::vector<std::uint8_t>{0x20, 0xFF}));  // not 0xFF first
}

TEST(Pcf8575, AWritesBytesAlternateBetweenThePortsAndLatchOnEFalling) {
    lcd::Module module(wire::kPcf8575Board);
    const wire::Wiring& w = wire::kPcf8575Wiring;
    // E falls with RW high first (a read ends), then a function set, 8 bits, two lines.
    const auto bytes = [](wire::PinMask port) {
        return std::vector<std::uint8_t>{static_cast<std::uint8_t>(port),
                                         static_cast<std::uint8_t>(port >> 8)};
    };
    std::vector<std::uint8_t> transaction = bytes(w.readPort({}));
    for (const wire::PinMask port :
         {w.portFor(0x38, {}), w.portFor(0x38, {.enable = true}), w.portFor(0x38, {})}) {
        const auto more = bytes(port);
        transaction.insert(transaction.end(), more.begin(), more.end());
    }
    module.receive(transaction);
    EXPECT_FALSE(module.controller().fourBit());
    EXPECT_TRUE(module.controller().twoLines());
    EXPECT_EQ(module.levels(), w.portFor(0x38, {}));
}

TEST(Pcf8575, ABareChipReadsHighAndKeepsWhatIsWritten) {
    lcd::BarePcf8575 chip(0x21);
    EXPECT_TRUE(chip.answers(0x21, true));
    EXPECT_FALSE(chip.answers(0x20, true));
    chip.startRead(0x21);
    EXPECT_EQ(chip.read(0x21), 0xFF);
    EXPECT_EQ(chip.read(0x21), 0xFF);
    const std::uint8_t written[] = {0x0F, 0xF0, 0x55};  // P00-P07, P10-P17, P00-P07 again
    chip.write(0x21, written);
    EXPECT_EQ(chip.chip().levels(), 0xF055);
    chip.powerOn();
    EXPECT_EQ(chip.chip().levels(), 0xFFFF);
}

}  // namespace
