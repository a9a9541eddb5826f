// The PCA9633 backlight chip: its registers behind the control register, the
// auto-increment, the colour its outputs give, and the addresses it shares.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "lcdsim/model/graphic_oled.h"
#include "lcdsim/model/pca9633.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

std::vector<std::uint8_t> readRegisters(lcd::Pca9633& chip, std::uint8_t control, int count) {
    chip.write(0x62, Bytes{control});
    std::vector<std::uint8_t> values;
    for (int i = 0; i < count; ++i) {
        values.push_back(chip.read(0x62));
    }
    return values;
}

TEST(Pca9633, PowersOnAsleepAndDark) {
    lcd::Pca9633 chip(0x62);
    EXPECT_EQ(chip.colour(), lcd::Rgb{});
    // Every register from MODE1, auto-incremented: MODE1 echoes AI=100.
    EXPECT_EQ(readRegisters(chip, 0x80, 14),
              (Bytes{0x91, 0x05, 0, 0, 0, 0, 0xFF, 0, 0, 0xE2, 0xE4, 0xE8, 0xE0, 0x91}));
    // Without auto-increment the pointer stays.
    EXPECT_EQ(readRegisters(chip, 0x0C, 2), (Bytes{0xE0, 0xE0}));
}

TEST(Pca9633, LightsWhiteAwakeWithItsPwmsAndLedout) {
    struct Case {
        const char* what;
        std::vector<Bytes> writes;
        lcd::Rgb expected;
    };
    const Case cases[] = {
        {"awake, PWM0-2 full, LEDOUT on the PWMs",
         {{0x00, 0x01}, {0x02, 0xFF}, {0x03, 0xFF}, {0x04, 0xFF}, {0x08, 0x2A}},
         {0xFF, 0xFF, 0xFF}},
        {"the same with auto-increment",
         {{0x80, 0x01}, {0xA2, 0xFF, 0xFF, 0xFF}, {0x08, 0x2A}},
         {0xFF, 0xFF, 0xFF}},
        {"asleep, the PWMs give nothing",
         {{0x02, 0xFF}, {0x03, 0xFF}, {0x04, 0xFF}, {0x08, 0x2A}},
         {0, 0, 0}},
        {"fully on needs no oscillator", {{0x08, 0x15}}, {0xFF, 0xFF, 0xFF}},
        {"LED2 red, LED1 green, LED0 blue",
         {{0x00, 0x01}, {0xA2, 0x30, 0x20, 0x10}, {0x08, 0x2A}},
         {0x10, 0x20, 0x30}},
        {"the group PWM dims",
         {{0x00, 0x01}, {0x04, 0xFF}, {0x06, 0x80}, {0x08, 0x30}},
         {0x80, 0, 0}},
    };
    for (const Case& c : cases) {
        lcd::Pca9633 chip(0x62);
        for (const Bytes& write : c.writes) {
            chip.write(0x62, write);
        }
        EXPECT_EQ(chip.colour(), c.expected) << c.what;
    }
}

TEST(Pca9633, AnswersAllCallAndSoftwareResetWhichItNotes) {
    lcd::Pca9633 chip(0x60);
    EXPECT_TRUE(chip.answers(0x60, true));
    EXPECT_TRUE(chip.answers(0x70, false));  // All-Call, on as it powers on
    EXPECT_TRUE(chip.answers(0x03, false));
    EXPECT_FALSE(chip.answers(0x03, true));
    EXPECT_FALSE(chip.answers(0x71, false));  // sub-addresses off
    EXPECT_EQ(chip.notedWrite(0x60), "");
    EXPECT_NE(chip.notedWrite(0x70).find("All-Call"), std::string::npos);
    EXPECT_NE(chip.notedWrite(0x03).find("software reset"), std::string::npos);

    chip.write(0x70, Bytes{0x08, 0x15});  // All-Call reaches it
    EXPECT_EQ(chip.colour(), (lcd::Rgb{0xFF, 0xFF, 0xFF}));
    chip.write(0x03, Bytes{0xA5, 0x00});  // not the reset's bytes
    EXPECT_EQ(chip.colour(), (lcd::Rgb{0xFF, 0xFF, 0xFF}));
    chip.write(0x03, Bytes{0xA5, 0x5A});
    EXPECT_EQ(chip.colour(), lcd::Rgb{});

    chip.write(0x60, Bytes{0x00, 0x10});  // ALLCALL off: 0x70 no longer answers
    EXPECT_FALSE(chip.answers(0x70, false));
}

TEST(GraphicOled, StatusFollowsItsDisplayOnAndOff) {
    lcd::GraphicOled oled(0x3C, false);
    EXPECT_EQ(oled.read(0x3C), 0x40);
    oled.write(0x3C, Bytes{0x00, 0xAF});
    EXPECT_EQ(oled.read(0x3C), 0x00);
    oled.write(0x3C, Bytes{0x40, 0xAE});  // data, not the off command
    oled.write(0x3C, Bytes{0x80});
    EXPECT_EQ(oled.read(0x3C), 0x00);
    oled.write(0x3C, Bytes{0x80, 0xAE});
    EXPECT_EQ(oled.read(0x3C), 0x40);
    EXPECT_EQ(lcd::GraphicOled(0x3C, true).status(), 0x00);
    EXPECT_FALSE(oled.notedWrite(0x3C).empty());
}

}  // namespace
