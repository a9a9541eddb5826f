// What the display should show, beside lcdsim's controller given the same
// instructions on the bus: the counter and the RAM agree after each row's calls,
// and a controller just initialised, given the shadow's restore, shows it again.
#include "morvane/display/shadow.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "shadowed_module.h"

namespace {

using testing_support::ShadowedModule;

struct ShadowCase {
    const char* name;
    const char* calls;  // "init cls pos:N print:TEXT cursor:1", after an initialisation
    std::uint8_t counter;
    std::map<std::uint8_t, std::string> texts;  // the RAM not blank: each text from its address
    bool cursor;
    int restored;  // the characters a restore writes: each line up to its last
};

void PrintTo(const ShadowCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<std::string> linesOf(const std::map<std::uint8_t, std::string>& texts) {
    std::vector<std::string> lines(2, std::string(40, ' '));
    for (const auto& [address, text] : texts) {
        lines[address >> 6].replace(address & 0x3F, text.size(), text);
    }
    return lines;
}

std::vector<std::string> shadowLines(const morvane::Shadow& shadow) {
    std::vector<std::string> lines(2, std::string(40, '?'));
    for (int line = 0; line < 2; ++line) {
        for (int column = 0; column < 40; ++column) {
            if (const auto c = shadow.at(static_cast<std::uint8_t>(line << 6 | column))) {
                lines[line][column] = static_cast<char>(*c);
            }
        }
    }
    return lines;
}

class ShadowTable : public ::testing::TestWithParam<ShadowCase> {};

TEST_P(ShadowTable, AgreesWithTheControllerAndIsShownAgain) {
    const ShadowCase& c = GetParam();
    ShadowedModule both;
    both.calls(c.calls);
    const std::vector<std::string> expected = linesOf(c.texts);
    EXPECT_EQ(both.shadow().counter(), c.counter);
    EXPECT_EQ(both.moduleCounter(), c.counter);
    EXPECT_EQ(shadowLines(both.shadow()), expected);
    EXPECT_EQ(both.moduleLines(), expected);
    EXPECT_EQ(both.shadow().cursorOn(), c.cursor);
    EXPECT_EQ(both.shadow().initial(), c.texts.empty() && c.counter == 0 && !c.cursor);

    EXPECT_EQ(both.restore(), c.restored);
    EXPECT_EQ(both.moduleLines(), expected);
    EXPECT_EQ(both.moduleCounter(), c.counter);
    EXPECT_EQ(both.moduleCursor(), c.cursor);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ShadowTable,
    ::testing::Values(
        ShadowCase{"NothingAskedFor", "", 0x00, {}, false, 0},
        // Two-line mode: 0x27 runs into 0x40, and 0x67 into 0x00.
        ShadowCase{"TheFirstLineRunsIntoTheSecond",
                   "pos:38 print:abc",
                   0x41,
                   {{0x26, "ab"}, {0x40, "c"}},
                   false,
                   40 + 1},
        ShadowCase{"TheSecondLineRunsIntoTheFirst",
                   "pos:102 print:abc",
                   0x01,
                   {{0x66, "ab"}, {0x00, "c"}},
                   false,
                   1 + 40},
        ShadowCase{"ALineFilledLeavesTheCounterOnTheNext",
                   "print:0123456789012345678901234567890123456789",
                   0x40,
                   {{0x00, "0123456789012345678901234567890123456789"}},
                   false,
                   40},
        // 0x28-0x3F hold no RAM in two-line mode; the counter goes there all the same.
        ShadowCase{"AMoveIntoTheGap", "print:a pos:40", 0x28, {{0x00, "a"}}, false, 1},
        ShadowCase{"ClsBlanksAndGoesHome", "print:abc pos:64 print:d cls", 0x00, {}, false, 0},
        ShadowCase{"InitAlsoSwitchesTheCursorOff", "cursor:1 print:a init", 0x00, {}, false, 0},
        // Each line up to its last character; the counter and the cursor last.
        ShadowCase{"TheCursorAndTheCounterComeBack",
                   "print:a_b pos:64 print:two cursor:1 pos:3",
                   0x03,
                   {{0x00, "a_b"}, {0x40, "two"}},
                   true,
                   3 + 3}),
    [](const ::testing::TestParamInfo<ShadowCase>& info) { return info.param.name; });

}  // namespace
