#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "lcdsim/model/module.h"
#include "port_driver.h"

namespace {

using testing_support::PortDriver;

struct ScreenCase {
    const char* name;
    lcd::Geometry geometry;
    std::function<void(PortDriver&)> writes;  // after the 4-bit, two-line initialisation
    std::vector<std::string> rows;
    int cursorRow;  // -1: the address counter is outside the glass
    int cursorColumn;
};

void PrintTo(const ScreenCase& c, std::ostream* os) {
    *os << c.name;
}

const std::string kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

class ScreenTest : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(ScreenTest, ShowsWhatTheControllerHolds) {
    const ScreenCase& c = GetParam();
    lcd::Module module;
    PortDriver driver(module);
    driver.initialise();
    c.writes(driver);
    EXPECT_EQ(module.controller().rows(c.geometry), c.rows);
    const lcd::CursorView cursor = module.controller().cursor(c.geometry);
    EXPECT_EQ(cursor.row.value_or(-1), c.cursorRow);
    EXPECT_EQ(cursor.column.value_or(-1), c.cursorColumn);
}

INSTANTIATE_TEST_SUITE_P(
    InstructionSet, ScreenTest,
    ::testing::Values(ScreenCase{"text_from_the_start",
                                 {16, 2},
                                 [](PortDriver& f) { f.text("Hello"); },
                                 {"Hello           ", "                "},
                                 0,
                                 5},
                      ScreenCase{"second_line_at_0x40",
                                 {16, 2},
                                 [](PortDriver& f) {
                                     f.command(0x80 | 0x40);
                                     f.text("two");
                                 },
                                 {"                ", "two             "},
                                 1,
                                 3},
                      // 40 characters fill 0x00-0x27; the counter then jumps to 0x40.
                      ScreenCase{"line_one_runs_on_into_line_two",
                                 {16, 2},
                                 [](PortDriver& f) { f.text(kAlphabet.substr(0, 41)); },
                                 {"ABCDEFGHIJKLMNOP", "o               "},
                                 1,
                                 1},
                      ScreenCase{"line_two_runs_on_into_line_one",
                                 {16, 2},
                                 [](PortDriver& f) {
                                     f.command(0x80 | 0x67);
                                     f.text("xy");
                                 },
                                 {"y               ", "                "},
                                 0,
                                 1},
                      ScreenCase{"decrement_runs_back_from_line_two",
                                 {16, 2},
                                 [](PortDriver& f) {
                                     f.command(0x04);  // entry mode: decrement
                                     f.command(0x80 | 0x40);
                                     f.text("ab");  // 'b' lands at 0x27, off the glass
                                 },
                                 {"                ", "a               "},
                                 -1,
                                 -1},
                      ScreenCase{"display_shift_left",
                                 {16, 2},
                                 [](PortDriver& f) {
                                     f.text("ABCDEFGHIJKLMNOP");
                                     f.command(0x18);
                                 },
                                 {"BCDEFGHIJKLMNOP ", "                "},
                                 0,
                                 15},
                      ScreenCase{"display_shift_right_wraps_the_line",
                                 {16, 2},
                                 [](PortDriver& f) {
                                     f.command(0x80 | 0x27);
                                     f.text("Z");
                                     f.command(0x80);
                                     f.text("A");
                                     f.command(0x1C);
                                 },
                                 {"ZA              ", "                "},
                                 0,
                                 2},
                      ScreenCase{"cursor_shift_moves_without_writing",
                                 {16, 2},
                                 [](PortDriver& f) {
                                     f.text("ab");
                                     f.command(0x14);
                                     f.command(0x14);
                                     f.command(0x10);
                                     f.text("c");
                                 },
                                 {"ab c            ", "                "},
                                 0,
                                 4},
                      ScreenCase{"entry_shift_moves_the_display",
                                 {16, 2},
                                 [](PortDriver& f) {
                                     f.command(0x80 | 0x10);
                                     f.command(0x07);  // increment and shift
                                     f.text("xy");
                                 },
                                 {"              xy", "                "},
                                 -1,
                                 -1},
                      ScreenCase{"home_keeps_the_text",
                                 {16, 2},
                                 [](PortDriver& f) {
                                     f.text("keep");
                                     f.command(0x18);
                                     f.command(0x02);
                                 },
                                 {"keep            ", "                "},
                                 0,
                                 0},
                      ScreenCase{"clear_blanks_everything",
                                 {16, 2},
                                 [](PortDriver& f) {
                                     f.text("gone");
                                     f.command(0x80 | 0x45);
                                     f.command(0x01);
                                 },
                                 {"                ", "                "},
                                 0,
                                 0},
                      ScreenCase{"rows_three_and_four_of_a_20x4",
                                 {20, 4},
                                 [](PortDriver& f) {
                                     f.command(0x80 | 0x14);
                                     f.text("3");
                                     f.command(0x80 | 0x54);
                                     f.text("4");
                                 },
                                 {std::string(20, ' '), std::string(20, ' '),
                                  "3" + std::string(19, ' '), "4" + std::string(19, ' ')},
                                 3,
                                 1},
                      ScreenCase{"rows_three_and_four_of_a_16x4",
                                 {16, 4},
                                 [](PortDriver& f) {
                                     f.command(0x80 | 0x10);
                                     f.text("3");
                                     f.command(0x80 | 0x50);
                                     f.text("4");
                                 },
                                 {std::string(16, ' '), std::string(16, ' '),
                                  "3" + std::string(15, ' '), "4" + std::string(15, ' ')},
                                 3,
                                 1},
                      ScreenCase{"one_line_mode_runs_to_0x4f",
                                 {16, 2},
                                 [](PortDriver& f) {
                                     f.command(0x20);  // function set: 4-bit, one line
                                     f.command(0x80 | 0x4F);
                                     f.text("ab");  // 'b' wraps to 0x00
                                 },
                                 {"b               ", "                "},
                                 0,
                                 1},
                      ScreenCase{"cgram_writes_leave_ddram_alone",
                                 {16, 2},
                                 [](PortDriver& f) {
                                     f.text("x");
                                     f.command(0x40 | 8);
                                     f.text("\x1f\x11");
                                     f.command(0x80 | 1);
                                     f.text("y");
                                 },
                                 {"xy              ", "                "},
                                 0,
                                 2}),
    [](const ::testing::TestParamInfo<ScreenCase>& info) { return info.param.name; });

// The common 16x1 is one controller's two lines of 8, side by side; the other kind
// shows 16 characters of one line.
constexpr lcd::Geometry kHalves{16, 1, true};
constexpr lcd::Geometry kOneLine{16, 1, false};

INSTANTIATE_TEST_SUITE_P(
    SixteenByOne, ScreenTest,
    ::testing::Values(ScreenCase{"right_half_is_the_second_line",
                                 kHalves,
                                 [](PortDriver& f) {
                                     f.text("abcdefgh");
                                     f.command(0x80 | 0x40);
                                     f.text("ijklmnop");
                                 },
                                 {"abcdefghijklmnop"},
                                 -1,  // the counter is at 0x48
                                 -1},
                      ScreenCase{"text_past_eight_goes_off_the_glass",
                                 kHalves,
                                 [](PortDriver& f) { f.text("abcdefghijkl"); },
                                 {"abcdefgh        "},
                                 -1,
                                 -1},
                      ScreenCase{"cursor_on_the_right_half",
                                 kHalves,
                                 [](PortDriver& f) { f.command(0x80 | 0x43); },
                                 {std::string(16, ' ')},
                                 0,
                                 11},
                      ScreenCase{"display_shift_moves_both_halves",
                                 kHalves,
                                 [](PortDriver& f) {
                                     f.text("abcdefghi");
                                     f.command(0x80 | 0x40);
                                     f.text("123456789");
                                     f.command(0x18);
                                 },
                                 {"bcdefghi23456789"},
                                 -1,
                                 -1},
                      // One-line mode drives only the first line's commons: the right
                      // half stays dark, and 0x40 is just a far part of the one line.
                      ScreenCase{"one_line_mode_shows_the_left_half_only",
                                 kHalves,
                                 [](PortDriver& f) {
                                     f.command(0x80 | 0x40);
                                     f.text("right");
                                     f.command(0x20);
                                     f.command(0x80);
                                     f.text("left");
                                 },
                                 {"left            "},
                                 0,
                                 4},
                      ScreenCase{"one_line_mode_has_no_cursor_on_the_right_half",
                                 kHalves,
                                 [](PortDriver& f) {
                                     f.command(0x20);
                                     f.command(0x80 | 0x40);
                                 },
                                 {std::string(16, ' ')},
                                 -1,
                                 -1},
                      ScreenCase{"one_line_kind_shows_0x00_to_0x0f",
                                 kOneLine,
                                 [](PortDriver& f) {
                                     f.text("abcdefghijklmno");
                                     f.command(0x80 | 0x40);
                                     f.text("x");
                                     f.command(0x80 | 0x0F);
                                 },
                                 {"abcdefghijklmno "},
                                 0,
                                 15},
                      ScreenCase{"one_line_kind_in_one_line_mode",
                                 kOneLine,
                                 [](PortDriver& f) {
                                     f.command(0x20);
                                     f.text("abcdefghijklmnopq");
                                 },
                                 {"abcdefghijklmnop"},
                                 -1,
                                 -1}),
    [](const ::testing::TestParamInfo<ScreenCase>& info) { return info.param.name; });

// Data reads go through the data register: each row's writes (after the 4-bit,
// two-line initialisation), then data reads, and what they give.
struct DataReadCase {
    const char* name;
    std::function<void(PortDriver&)> writes;
    std::string reads;  // one character a data read
};

void PrintTo(const DataReadCase& c, std::ostream* os) {
    *os << c.name;
}

class DataRegisterTest : public ::testing::TestWithParam<DataReadCase> {};

TEST_P(DataRegisterTest, ReadsGiveWhatTheDatasheetSays) {
    const DataReadCase& c = GetParam();
    lcd::Module module;
    PortDriver driver(module);
    driver.initialise();
    c.writes(driver);
    std::string got;
    for (std::size_t i = 0; i < c.reads.size(); ++i) {
        got.push_back(static_cast<char>(driver.read(true)));
    }
    EXPECT_EQ(got, c.reads);
}

INSTANTIATE_TEST_SUITE_P(
    ReadData, DataRegisterTest,
    ::testing::Values(
        // The RAM at the counter cannot be read right after a write: the
        // register still holds the byte written, then each read loads the next.
        DataReadCase{"after_a_write_the_byte_written",
                     [](PortDriver& f) {
                         f.text("abc");
                         f.command(0x80);
                         f.text("X");
                     },
                     "Xc"},
        DataReadCase{"address_set_loads_the_ram",
                     [](PortDriver& f) {
                         f.text("abc");
                         f.command(0x80 | 1);
                     },
                     "bc "},
        DataReadCase{"cursor_shift_loads_the_ram",
                     [](PortDriver& f) {
                         f.text("abc");
                         f.command(0x10);  // the cursor left, onto the 'c'
                     },
                     "c "},
        DataReadCase{"reads_run_on_into_the_second_line",
                     [](PortDriver& f) {
                         f.command(0x80 | 0x40);
                         f.text("2");
                         f.command(0x80 | 0x27);
                     },
                     " 2"},
        DataReadCase{"cgram_address_set_loads_the_cgram",
                     [](PortDriver& f) {
                         f.command(0x40 | 8);
                         f.text("\x11\x0a");
                         f.command(0x40 | 8);
                     },
                     "\x11\x0a"},
        // Clear display and Return home set the counter but load nothing.
        DataReadCase{"clear_loads_nothing",
                     [](PortDriver& f) {
                         f.text("q");
                         f.command(0x01);
                     },
                     "q "}),
    [](const ::testing::TestParamInfo<DataReadCase>& info) { return info.param.name; });

TEST(Controller, PowerOnDataRegisterHoldsDdramZerosBlank) {
    lcd::Module module;
    PortDriver driver(module);
    driver.startFourBit();  // no address set: the register as power-on left it
    EXPECT_EQ(driver.read(true), ' ');
}

TEST(Controller, ReadsChangeNeitherRamNorTheRegisterOfAWrite) {
    lcd::Module module;
    PortDriver driver(module);
    driver.initialise();
    driver.text("ab");
    driver.command(0x80);
    EXPECT_EQ(driver.read(true), 'a');
    driver.text("Z");  // written at 1, after the read moved the counter
    driver.command(0x80);
    EXPECT_EQ(driver.read(true), 'a');
    EXPECT_EQ(driver.read(true), 'Z');
    EXPECT_EQ(module.controller().rows({16, 2})[0].substr(0, 2), "aZ");
}

TEST(Controller, StartsAsAfterPowerOn) {
    lcd::Module module;
    const lcd::Controller& controller = module.controller();
    EXPECT_FALSE(controller.displayOn());
    EXPECT_FALSE(controller.fourBit());
    EXPECT_FALSE(controller.twoLines());
    EXPECT_FALSE(controller.cursor({16, 2}).underline);
    EXPECT_EQ(controller.rows({16, 2})[0], std::string(16, ' '));
}

TEST(Controller, DisplayControlSwitchesDisplayCursorAndBlink) {
    lcd::Module module;
    PortDriver driver(module);
    driver.initialise();
    driver.command(0x0F);
    EXPECT_TRUE(module.controller().displayOn());
    EXPECT_TRUE(module.controller().cursor({16, 2}).underline);
    EXPECT_TRUE(module.controller().cursor({16, 2}).blink);
    driver.command(0x08);
    EXPECT_FALSE(module.controller().displayOn());
    EXPECT_FALSE(module.controller().cursor({16, 2}).underline);
}

TEST(Controller, CgramHoldsGlyphRows) {
    lcd::Module module;
    PortDriver driver(module);
    driver.initialise();
    driver.command(0x40 | (3 * 8));
    driver.text(std::string_view("\x01\x02\x04\x08\x10\xff\x00\x1f", 8));
    const std::array<std::uint8_t, 8> expected{0x01, 0x02, 0x04, 0x08, 0x10, 0x1F, 0x00, 0x1F};
    EXPECT_EQ(module.controller().cgramGlyph(3), expected);
    EXPECT_EQ(module.controller().cgramGlyph(3 + 8), expected);  // codes 8-15 repeat 0-7
}

// What lets a driver start over on a module it lost touch with.
TEST(Controller, InitialisationRecoversAModuleLeftMidByte) {
    lcd::Module module;
    PortDriver driver(module);
    driver.initialise();
    driver.text("old");
    driver.nibble(true, 0x4);  // half a data byte, then the bus went away
    driver.initialise();
    driver.text("new");
    EXPECT_EQ(module.controller().rows({16, 2})[0], "new             ");
}

TEST(Backpack, LatchesOnFallingEdgeWithWhatEHeld) {
    lcd::Module module;
    PortDriver driver(module);
    driver.initialise();
    std::vector<std::pair<bool, std::uint8_t>> writes;
    module.controller().onWrite = [&](bool rs, std::uint8_t value) {
        writes.emplace_back(rs, value);
    };
    // 'A' = 0x41 with RS high; E rises and falls around each nibble.
    for (std::uint8_t port : {0x49, 0x4D, 0x19, 0x1D, 0x19}) {
        module.portWrite(port);
    }
    // A read cycle (RW high) latches nothing.
    module.portWrite(0x5F);
    module.portWrite(0x5B);
    const std::vector<std::pair<bool, std::uint8_t>> expected{{true, 0x41}};
    EXPECT_EQ(writes, expected);
}

TEST(Backpack, PowerCycleForgetsEverything) {
    lcd::Module module;
    PortDriver driver(module);
    driver.initialise();
    driver.text("x");
    module.powerCycle();
    EXPECT_FALSE(module.controller().displayOn());
    EXPECT_FALSE(module.controller().fourBit());
    EXPECT_EQ(module.controller().rows({16, 2})[0], std::string(16, ' '));
}

}  // namespace
