#include "wire/wiring.h"

#include <gtest/gtest.h>

namespace {

struct ParseCase {
    const char* text;
    bool valid;
    const char* name;  // boardName of the result
};

void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << c.text;
}

class WiringText : public ::testing::TestWithParam<ParseCase> {};

TEST_P(WiringText, NamesAndMapsAsAPersonTypesThem) {
    const ParseCase& c = GetParam();
    const wire::ParsedBoard parsed = wire::parseBoard(c.text);
    ASSERT_EQ(parsed.board.has_value(), c.valid) << parsed.problem;
    if (c.valid) {
        EXPECT_EQ(wire::boardName(*parsed.board), c.name);
        EXPECT_EQ(wire::parseBoard(c.name).board, parsed.board);  // the name reads back
    } else {
        EXPECT_FALSE(parsed.problem.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WiringText,
    ::testing::Values(
        ParseCase{"common", true, "common"}, ParseCase{"rs-e-swapped", true, "rs-e-swapped"},
        ParseCase{"data-low", true, "data-low"}, ParseCase{"mcp23008", true, "mcp23008"},
        // A map of a named board is that board, in any order, with bare pin numbers.
        ParseCase{"bl=P3,d7=P7,d6=P6,d5=P5,d4=P4,e=P2,rw=P1,rs=P0", true, "common"},
        ParseCase{"rs=6,rw=5,e=4,d4=0,d5=1,d6=2,d7=3,bl=7:low", true, "data-low"},
        ParseCase{"rs=GP1,rw=none,e=GP2,d4=GP3,d5=GP4,d6=GP5,d7=GP6,bl=GP7", true, "mcp23008"},
        ParseCase{"rs=P4,rw=P5,e=P6,d4=P0,d5=P1,d6=P2,d7=P3,bl=none", true,
                  "rs=P4,rw=P5,e=P6,d4=P0,d5=P1,d6=P2,d7=P3,bl=none"},
        ParseCase{"rs=GP0,rw=GP1,e=GP2,d4=GP4,d5=GP5,d6=GP6,d7=GP7,bl=GP3:low", true,
                  "rs=GP0,rw=GP1,e=GP2,d4=GP4,d5=GP5,d6=GP6,d7=GP7,bl=GP3:low"},
        ParseCase{"mcp23017-plate", true, "mcp23017-plate"},
        ParseCase{"rs=GPB7,rw=GPB6,e=GPB5,d4=GPB4,d5=GPB3,d6=GPB2,d7=GPB1,bl=GPA6+GPA7+GPB0:low",
                  true, "mcp23017-plate"},
        ParseCase{"rs=gpa0,rw=none,e=GPA1,d4=GPB0,d5=GPB1,d6=GPB2,d7=GPB3,bl=GPA7", true,
                  "rs=GPA0,rw=none,e=GPA1,d4=GPB0,d5=GPB1,d6=GPB2,d7=GPB3,bl=GPA7"},
        ParseCase{"rs=P0,rw=P1,e=P2,d4=P4,d5=P5,d6=P6,d7=P7,bl=P3+P0", false, ""},  // two on P0
        ParseCase{"rs=GPB7,rw=GPB6,e=GPB5,d4=GPB4,d5=GPB3,d6=GPB2,d7=GPB1,bl=GPA6+GP7", false,
                  ""},  // mixed
        ParseCase{"rs=GPB7,rw=GPB6,e=GPB5,d4=GPB4,d5=GPB3,d6=GPB2,d7=GPB1,bl=GPA6+", false, ""},
        ParseCase{"rs=GPB7+GPB6,rw=none,e=GPB5,d4=GPB4,d5=GPB3,d6=GPB2,d7=GPB1,bl=none", false,
                  ""},  // only the backlight takes several pins
        ParseCase{"Common", false, ""}, ParseCase{"", false, ""},
        ParseCase{"rs=P0,rw=P1,e=P2,d4=P4,d5=P5,d6=P6,d7=P7", false, ""},          // no bl
        ParseCase{"rs=P0,rw=P1,e=P0,d4=P4,d5=P5,d6=P6,d7=P7,bl=P3", false, ""},    // one pin twice
        ParseCase{"rs=P0,rw=P1,e=P2,d4=P4,d5=P5,d6=P6,d7=P8,bl=P3", false, ""},    // no P8
        ParseCase{"rs=P0,rw=P1,e=GP2,d4=P4,d5=P5,d6=P6,d7=P7,bl=P3", false, ""},   // mixed
        ParseCase{"rs=P0,rw=P1,e=none,d4=P4,d5=P5,d6=P6,d7=P7,bl=P3", false, ""},  // E needed
        ParseCase{"rs=P0,rs=P1,e=P2,d4=P4,d5=P5,d6=P6,d7=P7,bl=P3", false, ""},
        ParseCase{"rs=P0,rw=P1,e=P2,d4=P4,d5=P5,d6=P6,d7=P7,bl=P3:dim", false, ""},
        ParseCase{"rs=P0,rw=P1,e=P2,d4=P4,d5=P5,d6=P6,d7=P7,bl=P3,x=P1", false, ""},
        // Bare numbers are a PCF8574's, so they do not mix with GP pins either way round.
        ParseCase{"rs=GP1,rw=none,e=2,d4=GP3,d5=GP4,d6=GP5,d7=GP6,bl=GP7", false, ""},
        ParseCase{"rs=1,rw=none,e=GP2,d4=3,d5=4,d6=5,d7=6,bl=7", false, ""},
        // A backlight that is not wired has no level to be lit at.
        ParseCase{"rs=P0,rw=P1,e=P2,d4=P4,d5=P5,d6=P6,d7=P7,bl=none:low", false, ""},
        // A PCF8575's pins as its datasheet names them; d0-d3 make the 8-bit interface.
        ParseCase{"pcf8575-8bit", true, "pcf8575-8bit"},
        ParseCase{"rs=P10,rw=P11,e=P12,d0=P00,d1=P01,d2=P02,d3=P03,d4=P04,d5=P05,d6=P06,d7=P07,"
                  "bl=P13",
                  true, "pcf8575-8bit"},
        ParseCase{"rs=p17,rw=P16,e=P15,d0=P10,d1=P11,d2=P12,d3=P13,d4=P00,d5=P01,d6=P02,d7=P03,"
                  "bl=none",
                  true,
                  "rs=P17,rw=P16,e=P15,d0=P10,d1=P11,d2=P12,d3=P13,d4=P00,d5=P01,d6=P02,d7=P03,"
                  "bl=none"},
        // A PCF8575 on 4 bits, and a PCF8574 on 8 (its P0-P7 keep their meaning).
        ParseCase{"rs=P10,rw=P11,e=P12,d4=P04,d5=P05,d6=P06,d7=P07,bl=P13", true,
                  "rs=P10,rw=P11,e=P12,d4=P04,d5=P05,d6=P06,d7=P07,bl=P13"},
        ParseCase{"rs=P0,rw=none,e=P1,d0=P2,d1=P3,d2=P4,d3=P5,d4=P6,d5=P7,d6=P6,d7=P7,bl=none",
                  false, ""},  // pins twice
        ParseCase{"rs=P10,rw=P11,e=P12,d0=P00,d4=P04,d5=P05,d6=P06,d7=P07,bl=P13", false,
                  ""},                                                                   // d0 alone
        ParseCase{"rs=P10,rw=P11,e=P12,d4=P04,d5=P05,d6=P06,d7=P7,bl=P13", false, ""},   // mixed
        ParseCase{"rs=P10,rw=P11,e=P18,d4=P04,d5=P05,d6=P06,d7=P07,bl=P13", false, ""},  // no P18
        ParseCase{"rs=P20,rw=P11,e=P12,d4=P04,d5=P05,d6=P06,d7=P07,bl=P13", false, ""}));

TEST(Wiring, APcf8575sMapSaysWhatIsWrong) {
    EXPECT_EQ(wire::parseBoard("rs=P10,rw=P11,e=P12,d4=P04,d5=P05,d6=P06,d7=P7,bl=P13").problem,
              "a map that mixes P00-P17 pins (PCF8575) and P0-P7 pins or bare numbers (PCF8574)");
    EXPECT_EQ(
        wire::parseBoard("rs=P10,rw=P11,e=P12,d0=P00,d4=P04,d5=P05,d6=P06,d7=P07,bl=P13").problem,
        "a map with some of d0-d3 but not d1 (all four for the 8-bit interface, none for 4 "
        "bits)");
    EXPECT_EQ(wire::kPcf8575Wiring.interfaceWidth(), 8);
    EXPECT_EQ(wire::kCommonWiring.interfaceWidth(), 4);
}

TEST(Wiring, ABoardsBacklightLevelDoesNotChangeItsName) {
    wire::Board board = *wire::namedBoard("data-low");
    board.wiring.backlightActiveHigh = true;
    EXPECT_EQ(wire::boardName(board), "data-low");
}

TEST(Wiring, EveryNameOfferedIsABoardAndOnlyThose) {
    std::string names;
    for (const wire::NamedBoard& named : wire::kNamedBoards) {
        EXPECT_EQ(wire::namedBoard(named.name), named.board) << named.name;
        names += (names.empty() ? "" : ", ") + std::string(named.name);
    }
    EXPECT_EQ(wire::boardNames(), names);
    EXPECT_EQ(wire::boardNames(),
              "common, rs-e-swapped, data-low, mcp23008, mcp23017-plate, pcf8575-8bit");
    EXPECT_FALSE(wire::namedBoard("Common"));
    EXPECT_FALSE(wire::namedBoard(wire::exampleMap()));  // a map is no name
}

TEST(Wiring, AMapIsWrittenForNamedBoardsToo) {
    EXPECT_EQ(wire::exampleMap(), "rs=P0,rw=P1,e=P2,d4=P4,d5=P5,d6=P6,d7=P7,bl=P3");
    EXPECT_EQ(wire::parseBoard(wire::exampleMap()).board, wire::namedBoard("common"));
    EXPECT_EQ(wire::pinMap(*wire::namedBoard("mcp23008")),
              "rs=GP1,rw=none,e=GP2,d4=GP3,d5=GP4,d6=GP5,d7=GP6,bl=GP7");
    EXPECT_EQ(wire::pinMap(wire::kMcp23017PlateBoard),
              "rs=GPB7,rw=GPB6,e=GPB5,d4=GPB4,d5=GPB3,d6=GPB2,d7=GPB1,bl=GPA6+GPA7+GPB0:low");
}

TEST(Wiring, APlatesBacklightIsOnOnlyWithEveryLedLit) {
    const wire::Wiring& w = wire::kMcp23017PlateWiring;
    EXPECT_EQ(w.port(0, {}) & w.backlight, 0);  // all three low
    EXPECT_EQ(w.port(0, {.backlightOn = false}) & w.backlight, w.backlight);
    EXPECT_TRUE(w.backlightOn(0x0000));
    EXPECT_FALSE(w.backlightOn(0x0100));  // blue off
}

TEST(Wiring, ARefusedTextIsToldTheNamesAndTheMapSyntax) {
    EXPECT_EQ(wire::parseBoard("Common").problem,
              "not a wiring name (common, rs-e-swapped, data-low, mcp23008, mcp23017-plate, "
              "pcf8575-8bit) nor "
              "a map like "
              "rs=P0,rw=P1,e=P2,d4=P4,d5=P5,d6=P6,d7=P7,bl=P3");
}

TEST(Wiring, ReadPortHoldsRwHighAndTheDataPinsUp) {
    const wire::Wiring& w = wire::kDataLowWiring;
    EXPECT_EQ(w.readPort({.enable = true}), 0x3F);  // D4-D7, E, RW; backlight on is low
    EXPECT_EQ(w.nibble(w.readPort({.rs = true, .backlightOn = false})), 0x0F);
}

}  // namespace
