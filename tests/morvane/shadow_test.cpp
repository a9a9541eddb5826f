// What the display should show, beside lcdsim's controller given the same
// instructions on the bus: the counter and the RAM agree after each row's calls,
// and a controller just initialised, given the shadow's restore, shows it again.
#include "morvane/shadow.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "module_bus.h"
#include "morvane/port_writer.h"
#include "port_driver.h"
#include "wire/hd44780.h"

namespace {

using namespace wire::hd44780;
using testing_support::ModuleBus;
using testing_support::PortDriver;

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

// The shadow and the module, given the same calls: the module through the
// library's port bytes on the bus.
class Both {
public:
    Both() { PortDriver(bus_.module()).initialise(); }

    void call(const std::string& word) {
        const auto colon = word.find(':');
        const std::string name = word.substr(0, colon);
        const std::string argument = colon == std::string::npos ? "" : word.substr(colon + 1);
        if (name == "init") {
            shadow_.initialise();
            PortDriver(bus_.module()).initialise();
        } else if (name == "cls") {
            shadow_.clear();
            send([](morvane::PortWriter& w) { w.instruction(kClearDisplay); });
        } else if (name == "pos") {
            const auto address = static_cast<std::uint8_t>(std::stoi(argument));
            shadow_.moveTo(address);
            send([&](morvane::PortWriter& w) { w.instruction(kSetDdramAddress | address); });
        } else if (name == "print") {
            for (const char c : argument) {
                shadow_.write(static_cast<std::uint8_t>(c));
            }
            send([&](morvane::PortWriter& w) {
                for (const char c : argument) {
                    w.data(static_cast<std::uint8_t>(c));
                }
            });
        } else {
            const bool on = argument == "1";
            shadow_.cursor(on);
            send([&](morvane::PortWriter& w) {
                w.instruction(kDisplayControl | kDisplayOn | (on ? kCursorOn : 0));
            });
        }
    }

    // A power cut, the initialisation, then the shadow written back; how many
    // characters that wrote.
    int restore() {
        bus_.module().powerCycle();
        PortDriver(bus_.module()).initialise();
        int characters = 0;
        bus_.module().controller().onWrite = [&](bool rs, std::uint8_t) { characters += rs; };
        send([&](morvane::PortWriter& w) { shadow_.restore(w); });
        bus_.module().controller().onWrite = nullptr;
        return characters;
    }

    const morvane::Shadow& shadow() const { return shadow_; }
    std::uint8_t moduleCounter() {
        return PortDriver(bus_.module()).read(false) & kAddressCounterMask;
    }
    std::vector<std::string> moduleLines() { return bus_.module().controller().rows({40, 2}); }
    bool moduleCursor() { return bus_.module().controller().cursor({40, 2}).underline; }

private:
    template <typename Build>
    void send(const Build& build) {
        morvane::PortWriter writer(bus_.module().board().wiring);
        build(writer);
        ASSERT_TRUE(bus_.send(0x38, writer.take()));
    }

    ModuleBus bus_;
    morvane::Shadow shadow_;
};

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
    Both both;
    std::istringstream words(c.calls);
    for (std::string word; words >> word;) {
        both.call(word);
    }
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
