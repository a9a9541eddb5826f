// The controllers with their own I2C interface, fed whole write transactions as
// the bus delivers them: the control byte's two bits, each kind's own
// instructions, and what can be read.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "lcdsim/model/aip31068.h"
#include "lcdsim/model/control_bytes.h"
#include "lcdsim/model/st7032.h"
#include "lcdsim/model/us2066.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Split {
    bool rs;
    std::uint8_t value;
    bool operator==(const Split&) const = default;
};

std::vector<Split> split(const Bytes& transaction) {
    lcd::ControlBytes link;
    std::vector<Split> out;
    link.receive(transaction, [&](bool rs, std::uint8_t value) { out.push_back({rs, value}); });
    return out;
}

TEST(ControlBytes, CoAndRsSayWhatFollows) {
    struct Case {
        const char* what;
        Bytes transaction;
        std::vector<Split> expected;
    };
    const Case cases[] = {
        {"a command stream", {0x00, 0x38, 0x0C}, {{false, 0x38}, {false, 0x0C}}},
        {"a data stream", {0x40, 'H', 'i'}, {{true, 'H'}, {true, 'i'}}},
        {"one command, then a data stream",
         {0x80, 0xC0, 0x40, 'A', 'B'},
         {{false, 0xC0}, {true, 'A'}, {true, 'B'}}},
        {"one data byte, one command", {0xC0, 'x', 0x80, 0x01}, {{true, 'x'}, {false, 0x01}}},
        {"a control byte alone carries nothing", {0x00}, {}},
        {"Co set with nothing after it", {0x80}, {}},
        {"nothing at all", {}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(split(c.transaction), c.expected) << c.what;
    }
}

// The ST7032's 3.3 V initialisation, contrast 32, as one command stream.
const Bytes kSt7032Init{0x00, 0x38, 0x39, 0x14, 0x70, 0x56, 0x6C, 0x38, 0x0C, 0x01, 0x06};

std::string firstRow(const lcd::ControlByteDisplay& display, lcd::Geometry geometry = {16, 2}) {
    return display.controller().rows(geometry)[0];
}

TEST(St7032, ShowsTextOnlyOnceBoosterAndFollowerAreOn) {
    lcd::St7032 lcd(0x3E);
    lcd.write(0x3E, kSt7032Init);
    lcd.write(0x3E, Bytes{0x40, 'H', 'i'});
    EXPECT_TRUE(lcd.glassShows());
    EXPECT_TRUE(lcd.boosterOn());
    EXPECT_TRUE(lcd.followerOn());
    EXPECT_FALSE(lcd.iconsOn());
    EXPECT_EQ(lcd.contrast(), 32);
    EXPECT_EQ(firstRow(lcd).substr(0, 2), "Hi");

    // The HD44780 set alone, as backpack software sends it: on, but blank.
    lcd::St7032 bare(0x3E);
    bare.write(0x3E, Bytes{0x00, 0x38, 0x0C, 0x01, 0x06});
    bare.write(0x3E, Bytes{0x40, 'H', 'i'});
    EXPECT_TRUE(bare.controller().displayOn());
    EXPECT_FALSE(bare.glassShows());

    // The follower without the booster is not enough either.
    lcd::St7032 noBooster(0x3E);
    noBooster.write(0x3E, Bytes{0x00, 0x39, 0x14, 0x70, 0x52, 0x6C, 0x38, 0x0C});
    EXPECT_FALSE(noBooster.glassShows());
}

TEST(St7032, TheSecondTableIsNotTheHd44780s) {
    lcd::St7032 lcd(0x3E);
    lcd.write(0x3E, kSt7032Init);
    lcd.write(0x3E, Bytes{0x80, 0x85});  // the counter at 5
    // With IS set, 0x14 is the oscillator, not a cursor shift; 0x7F the
    // contrast, not a CGRAM address.
    lcd.write(0x3E, Bytes{0x00, 0x39, 0x14, 0x7F, 0x38});
    EXPECT_EQ(lcd.controller().cursor({16, 2}).column, 5);
    EXPECT_EQ(lcd.contrast(), 0x2F);
    // Data after an icon address goes to the icon RAM, until a RAM address is set.
    lcd.write(0x3E, Bytes{0x00, 0x39, 0x40, 0x38});
    lcd.write(0x3E, Bytes{0x40, 'Z'});
    EXPECT_EQ(firstRow(lcd), std::string(16, ' '));
    lcd.write(0x3E, Bytes{0x80, 0x80, 0x40, 'A'});
    EXPECT_EQ(firstRow(lcd)[0], 'A');
}

TEST(St7032, GivesNothingToARead) {
    lcd::St7032 st7032(0x3E);
    lcd::Aip31068 aip31068(0x3E);
    const std::vector<lcd::ControlByteDisplay*> displays{&st7032, &aip31068};
    for (lcd::ControlByteDisplay* display : displays) {
        display->write(0x3E, kSt7032Init);
        display->write(0x3E, Bytes{0x40, 'x'});
        // The address is acknowledged; nothing drives SDA, the pull-ups give 0xFF.
        EXPECT_TRUE(display->answers(0x3E, true));
        EXPECT_FALSE(display->answers(0x3F, false));
        display->write(0x3E, Bytes{0x00});
        EXPECT_EQ(display->read(0x3E), 0xFF);
        display->write(0x3E, Bytes{0x40});
        EXPECT_EQ(display->read(0x3E), 0xFF);
        EXPECT_EQ(firstRow(*display)[0], 'x');
    }
}

TEST(Aip31068, TakesTheSt7032SequenceAsHarmlessMoves) {
    lcd::Aip31068 lcd(0x3E);
    lcd.write(0x3E, kSt7032Init);
    lcd.write(0x3E, Bytes{0x40, 'O', 'K'});
    EXPECT_TRUE(lcd.glassShows());
    EXPECT_EQ(firstRow(lcd).substr(0, 2), "OK");
    lcd.write(0x3E, Bytes{0x80, 0xC0, 0x40, 'b'});  // the second line at 0x40
    EXPECT_EQ(lcd.controller().rows({16, 2})[1][0], 'b');
    // Over I2C the interface stays 8-bit whatever DL says.
    lcd.write(0x3E, Bytes{0x80, 0x28, 0x80, 0x80, 0x40, 'c'});
    EXPECT_EQ(firstRow(lcd)[0], 'c');
}

// The Newhaven modules' sequence for four lines, shortened: RE on, the
// regulator (an argument as data), the extended function set with NW, the OLED
// set's contrast (an argument as a command), back to the fundamental set.
const Bytes kUs2066FourLines{0x80, 0x2A, 0x80, 0x71, 0xC0, 0x5C, 0x00, 0x09,
                             0x79, 0x81, 0x7F, 0x78, 0x28, 0x0C, 0x01, 0x06};

TEST(Us2066, FourLinesStartAt00_20_40_60) {
    lcd::Us2066 oled(0x3C);
    oled.write(0x3C, kUs2066FourLines);
    for (const std::uint8_t start : {0x00, 0x20, 0x40, 0x60}) {
        oled.write(0x3C, Bytes{0x80, static_cast<std::uint8_t>(0x80 | start), 0x40, 'L',
                               static_cast<std::uint8_t>('0' + start / 0x20)});
    }
    const auto rows = oled.controller().rows({20, 4});
    EXPECT_EQ(rows[0].substr(0, 2), "L0");
    EXPECT_EQ(rows[1].substr(0, 2), "L1");
    EXPECT_EQ(rows[2].substr(0, 2), "L2");
    EXPECT_EQ(rows[3].substr(0, 2), "L3");
    EXPECT_EQ(oled.contrast(), 0x7F);
    // A whole line of 20 stays on its line.
    Bytes line{0x80, 0xA0, 0x40};
    line.insert(line.end(), 20, '#');
    oled.write(0x3C, line);
    EXPECT_EQ(oled.controller().rows({20, 4})[1], std::string(20, '#'));
    EXPECT_EQ(oled.controller().rows({20, 4})[2].substr(0, 2), "L2");
}

TEST(Us2066, ReadsTheCounterOrTheRamAsTheLastControlByteSays) {
    lcd::Us2066 oled(0x3C);
    EXPECT_TRUE(oled.answers(0x3C, true));
    EXPECT_EQ(oled.read(0x3C), 0x00);  // as it powers on: not busy, counter 0
    oled.write(0x3C, Bytes{0x00, 0x38, 0x0C});
    oled.write(0x3C, Bytes{0x80, 0xC3, 0x40, 'x', 'y'});
    oled.write(0x3C, Bytes{0x00});
    EXPECT_EQ(oled.read(0x3C), 0x45);
    EXPECT_EQ(oled.read(0x3C), 0x45);  // a status read moves nothing
    oled.write(0x3C, Bytes{0x80, 0xC3});
    oled.write(0x3C, Bytes{0x40});
    EXPECT_EQ(oled.read(0x3C), 'x');
    EXPECT_EQ(oled.read(0x3C), 'y');
}

TEST(ControlByteDisplays, PowerOnForgetsEverything) {
    lcd::St7032 lcd(0x3E);
    lcd.write(0x3E, kSt7032Init);
    lcd.write(0x3E, Bytes{0x40, 'x'});
    lcd.powerOn();
    EXPECT_FALSE(lcd.glassShows());
    EXPECT_FALSE(lcd.boosterOn());
    EXPECT_EQ(firstRow(lcd), std::string(16, ' '));
}

}  // namespace
