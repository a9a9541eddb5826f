#include "wire/board_text.h"

#include <gtest/gtest.h>

namespace {

struct TextCase {
    const char* name;
    const char* board;  // a wiring name or map (wire::parseBoard)
    wire::BoardNotes notes;
    const char* text;
};

void PrintTo(const TextCase& c, std::ostream* os) {
    *os << c.name;
}

class BoardText : public ::testing::TestWithParam<TextCase> {};

TEST_P(BoardText, NamesTheWiringAndTheBacklightsLevelWithTheirNotes) {
    const TextCase& c = GetParam();
    const wire::ParsedBoard parsed = wire::parseBoard(c.board);
    ASSERT_TRUE(parsed.board) << parsed.problem;
    EXPECT_EQ(wire::boardText(*parsed.board, c.notes), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BoardText,
    ::testing::Values(
        TextCase{"common", "common", {}, "wiring common, backlight on high"},
        TextCase{"lit_low", "data-low", {}, "wiring data-low, backlight on low"},
        TextCase{"wiring_noted",
                 "mcp23008",
                 {.wiring = "MORVANE_WIRING"},
                 "wiring mcp23008 (MORVANE_WIRING), backlight on high"},
        TextCase{"level_noted",
                 "common",
                 {.level = "MORVANE_BACKLIGHT"},
                 "wiring common, backlight on high (MORVANE_BACKLIGHT)"},
        TextCase{"both_noted",
                 "rs=P4,rw=P5,e=P6,d4=P0,d5=P1,d6=P2,d7=P3,bl=P7:low",
                 {"MORVANE_WIRING", "MORVANE_BACKLIGHT"},
                 "wiring rs=P4,rw=P5,e=P6,d4=P0,d5=P1,d6=P2,d7=P3,bl=P7:low (MORVANE_WIRING), "
                 "backlight on low (MORVANE_BACKLIGHT)"},
        // A board whose backlight is not wired has no level to speak of, noted or not.
        TextCase{"no_backlight_pin",
                 "rs=P0,rw=P1,e=P2,d4=P4,d5=P5,d6=P6,d7=P7,bl=none",
                 {"MORVANE_WIRING", "MORVANE_BACKLIGHT"},
                 "wiring rs=P0,rw=P1,e=P2,d4=P4,d5=P5,d6=P6,d7=P7,bl=none (MORVANE_WIRING)"}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return info.param.name; });

}  // namespace
