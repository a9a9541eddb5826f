#include "morvane/finding/settings.h"

#include "morvane/display/display.h"
#include "morvane/messages/messages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "library_settings.h"
#include "morvane/finding/variables.h"
#include "wire/printable.h"
#include "wire/socket_path.h"

namespace {

namespace variables = morvane::variables;
using testing_support::clearLibrarySettings;
using testing_support::useLibrarySettings;

struct AddressCase {
    const char* setting;  // nullptr: not set
    std::uint8_t address;
    bool problem;
};

void PrintTo(const AddressCase& c, std::ostream* os) {
    *os << (c.setting ? c.setting : "unset");
}

class AddressSetting : public ::testing::TestWithParam<AddressCase> {};

TEST_P(AddressSetting, OverridesTheCallersAddressWhenValid) {
    const AddressCase& c = GetParam();
    useLibrarySettings({{variables::kAddress, c.setting}});
    const morvane::Settings settings = morvane::readSettings(112);
    EXPECT_EQ(settings.address, c.address);
    const std::string said = morvane::messages::settingProblems(settings.problems);
    EXPECT_EQ(!said.empty(), c.problem) << said;
}

INSTANTIATE_TEST_SUITE_P(
    Values, AddressSetting,
    ::testing::Values(AddressCase{nullptr, 0x38, false}, AddressCase{"0x27", 0x27, false},
                      AddressCase{"0X3f", 0x3F, false}, AddressCase{"39", 0x27, false},
                      AddressCase{"0x08", 0x08, false}, AddressCase{"0x77", 0x77, false},
                      // the two reserved groups of eight
                      AddressCase{"0x07", 0x38, true}, AddressCase{"0", 0x38, true},
                      AddressCase{"0x78", 0x38, true}, AddressCase{"0x7f", 0x38, true},
                      AddressCase{"0x80", 0x38, true}, AddressCase{"0x0027", 0x27, false},
                      AddressCase{"128", 0x38, true}, AddressCase{"0x", 0x38, true},
                      AddressCase{"27h", 0x38, true}, AddressCase{"-1", 0x38, true}));

TEST(CallerAddress, IsTheEightBitBusAddress) {
    clearLibrarySettings();
    EXPECT_EQ(morvane::readSettings(0x70).address, 0x38);
    EXPECT_EQ(morvane::readSettings(0x4E).address, 0x27);
}

// LCD_Init's own value under the rule MORVANE_ADDRESS has: the general call
// (0x00), the other reserved addresses and what is no 8-bit address at all drive
// nothing, and the bus is never looked for.
TEST(CallerAddress, AReservedOrOutOfRangeValueDrivesNothing) {
    clearLibrarySettings();
    struct Case {
        std::int32_t value;
        std::optional<std::uint8_t> address;  // empty: refused
    };
    for (const Case& c :
         {Case{0, {}}, Case{1, {}}, Case{15, {}}, Case{16, 0x08}, Case{0xEF, 0x77}, Case{240, {}},
          Case{255, {}}, Case{256, {}}, Case{-1, {}}, Case{112000, {}}}) {
        const morvane::Settings settings = morvane::readSettings(c.value);
        const std::string said = morvane::messages::settingProblems(settings.problems);
        EXPECT_EQ(settings.addressUsable, c.address.has_value()) << c.value;
        if (c.address) {
            EXPECT_EQ(settings.address, *c.address) << c.value;
            EXPECT_EQ(said, "") << c.value;
            continue;
        }
        EXPECT_EQ(said.rfind("LCD_Init(" + std::to_string(c.value) + "): ", 0), 0u) << said;
        int looked = 0;
        morvane::Display display([&](const morvane::Settings&) {
            ++looked;
            return morvane::SearchResult{};
        });
        ::testing::internal::CaptureStderr();
        display.init(settings);
        display.print("x");
        display.clear();
        const std::string stderrText = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(looked, 0) << c.value;
        EXPECT_EQ(stderrText, "morvane: " + said + "\n");
    }
    const std::string said = morvane::messages::settingProblems(morvane::readSettings(0).problems);
    EXPECT_EQ(said,
              "LCD_Init(0): 0x00 is a reserved address: 0x00-0x07 and 0x78-0x7F are kept "
              "for the bus itself; no display is driven (set MORVANE_ADDRESS to choose one)");
}

TEST(CallerAddress, MorvaneAddressStandsInForARefusedOne) {
    useLibrarySettings({{variables::kAddress, "0x27"}});
    const morvane::Settings settings = morvane::readSettings(0);
    EXPECT_TRUE(settings.addressUsable);
    EXPECT_EQ(settings.address, 0x27);
    EXPECT_TRUE(settings.problems.empty());
    clearLibrarySettings();
}

TEST(DefaultSocketPath, FollowsTheRuntimeDirectory) {
    ::setenv("XDG_RUNTIME_DIR", "/run/user/1000", 1);
    EXPECT_EQ(wire::defaultSocketPath(), "/run/user/1000/morvane-lcd.sock");
    ::unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(wire::defaultSocketPath(),
              "/tmp/morvane-" + std::to_string(::getuid()) + "/lcd.sock");
    clearLibrarySettings();
    const morvane::Settings settings = morvane::readSettings(112);
    EXPECT_TRUE(settings.defaultDevice);
    EXPECT_EQ(settings.device, wire::defaultSocketPath());
}

struct BoardCase {
    const char* wiring;     // MORVANE_WIRING; nullptr: not set
    const char* backlight;  // MORVANE_BACKLIGHT; nullptr: not set
    std::optional<wire::Board> board;
    std::optional<bool> activeHigh;
    const char* problem;  // the start of the line said, or ""
};

void PrintTo(const BoardCase& c, std::ostream* os) {
    *os << (c.wiring ? c.wiring : "unset") << " / " << (c.backlight ? c.backlight : "unset");
}

class BoardSetting : public ::testing::TestWithParam<BoardCase> {};

TEST_P(BoardSetting, NamesTheWiringOrLeavesItToDetection) {
    const BoardCase& c = GetParam();
    useLibrarySettings({{variables::kWiring, c.wiring}, {variables::kBacklight, c.backlight}});
    const morvane::Settings settings = morvane::readSettings(112);
    EXPECT_EQ(settings.board, c.board);
    EXPECT_EQ(settings.backlightActiveHigh, c.activeHigh);
    // As it is written: escaped.
    const std::string said = wire::printable(morvane::messages::settingProblems(settings.problems));
    EXPECT_EQ(said.substr(0, std::string(c.problem).size()), c.problem);
    EXPECT_EQ(said.empty(), std::string(c.problem).empty()) << said;
    clearLibrarySettings();
}

INSTANTIATE_TEST_SUITE_P(
    Values, BoardSetting,
    ::testing::Values(BoardCase{nullptr, nullptr, std::nullopt, std::nullopt, ""},
                      BoardCase{"data-low", nullptr, *wire::namedBoard("data-low"), std::nullopt,
                                ""},
                      BoardCase{"mcp23008", "low", wire::kMcp23008Board, false, ""},
                      BoardCase{nullptr, "high", std::nullopt, true, ""},
                      // A wiring that cannot be used is said, control characters made visible,
                      // and the wiring is found by reading back instead.
                      BoardCase{"comon\n", nullptr, std::nullopt, std::nullopt,
                                "MORVANE_WIRING=comon\\n is not a wiring name"},
                      BoardCase{"common", "on", *wire::namedBoard("common"), std::nullopt,
                                "MORVANE_BACKLIGHT=on is neither high nor low"}));

}  // namespace

namespace {

// MORVANE_REFRESH: whole seconds, 0 or unset for none; anything else is said
// and left unused.
TEST(RefreshSetting, IsWholeSecondsUpToADay) {
    struct Case {
        const char* setting;  // nullptr: not set
        std::optional<std::chrono::seconds> refresh;
        bool problem;
    };
    using std::chrono::seconds;
    for (const Case& c : {Case{nullptr, std::nullopt, false}, Case{"", std::nullopt, false},
                          Case{"10", seconds(10), false}, Case{"1", seconds(1), false},
                          Case{"86400", seconds(86400), false}, Case{"0", std::nullopt, false},
                          Case{"86401", std::nullopt, true}, Case{"999999", std::nullopt, true},
                          Case{"1.5", std::nullopt, true}, Case{"-1", std::nullopt, true},
                          Case{"10s", std::nullopt, true}, Case{" 5", std::nullopt, true}}) {
        const std::string name = c.setting ? c.setting : "unset";
        useLibrarySettings({{variables::kRefresh, c.setting}});
        const morvane::Settings settings = morvane::readSettings(112);
        EXPECT_EQ(settings.refresh, c.refresh) << name;
        const std::string said = morvane::messages::settingProblems(settings.problems);
        EXPECT_EQ(said, c.problem ? "MORVANE_REFRESH=" + name +
                                        " is not a whole number of seconds from 0 (off) to "
                                        "86400; it is left unused"
                                  : "")
            << name;
    }
    clearLibrarySettings();
}

}  // namespace

namespace {

// MORVANE_CONTRAST: 0-63, 32 when unset; anything else is said and the default kept.
TEST(ContrastSetting, IsZeroToSixtyThree) {
    struct Case {
        const char* setting;  // nullptr: not set
        int contrast;
        bool problem;
    };
    for (const Case& c : {Case{nullptr, 32, false}, Case{"", 32, false}, Case{"0", 0, false},
                          Case{"63", 63, false}, Case{"40", 40, false}, Case{"64", 32, true},
                          Case{"-1", 32, true}, Case{"0x20", 32, true}, Case{"1000", 32, true}}) {
        const std::string name = c.setting ? c.setting : "unset";
        c.setting ? ::setenv("MORVANE_CONTRAST", c.setting, 1) : ::unsetenv("MORVANE_CONTRAST");
        const morvane::Settings settings = morvane::readSettings(112);
        EXPECT_EQ(settings.contrast, c.contrast) << name;
        EXPECT_EQ(morvane::messages::settingProblems(settings.problems),
                  c.problem ? "MORVANE_CONTRAST=" + name +
                                  " is not a whole number from 0 to 63; it is left unused"
                            : "")
            << name;
    }
    ::unsetenv("MORVANE_CONTRAST");
}

}  // namespace

namespace {

// MORVANE_CONTROLLER: lcdsim's --controller names, taken only beside an address
// that MORVANE_ADDRESS sets, and never beside MORVANE_WIRING; otherwise said.
TEST(ControllerSetting, NamesTheControllerAtTheAddressSetOnly) {
    using morvane::NamedController;
    struct Case {
        const char* controller;
        const char* address;  // MORVANE_ADDRESS; nullptr: unset
        const char* wiring;   // MORVANE_WIRING; nullptr: unset
        std::optional<NamedController> taken;
        const char* said;  // the problem's line, or ""
    };
    const Case cases[] = {
        {"us2066", "0x3c", nullptr, NamedController::us2066, ""},
        {"st7032", "0x3e", nullptr, NamedController::st7032, ""},
        {"aip31068", "62", nullptr, NamedController::aip31068, ""},
        {"", "0x3c", nullptr, std::nullopt, ""},
        {"US2066", "0x3c", nullptr, std::nullopt,
         "MORVANE_CONTROLLER=US2066 is not a controller name (us2066, st7032 or aip31068); it is "
         "left unused"},
        {"ssd1306", "0x3c", nullptr, std::nullopt,
         "MORVANE_CONTROLLER=ssd1306 is not a controller name (us2066, st7032 or aip31068); it "
         "is left unused"},
        {"us2066", nullptr, nullptr, std::nullopt,
         "MORVANE_CONTROLLER=us2066 is only used with MORVANE_ADDRESS (set it to the "
         "controller's address); it is left unused"},
        {"us2066", "0x3c", "common", std::nullopt,
         "MORVANE_CONTROLLER=us2066 is not used beside MORVANE_WIRING (a controller with its own "
         "I2C interface has no wiring); it is left unused"},
    };
    for (const Case& c : cases) {
        useLibrarySettings({{variables::kController, c.controller},
                            {variables::kAddress, c.address},
                            {variables::kWiring, c.wiring}});
        const morvane::Settings settings = morvane::readSettings(112);
        EXPECT_EQ(settings.controller, c.taken) << c.controller;
        EXPECT_EQ(morvane::messages::settingProblems(settings.problems), c.said) << c.controller;
    }
    // A refused address leaves the controller nothing to name: both are said.
    useLibrarySettings({{variables::kController, "us2066"}, {variables::kAddress, "0x3cc"}});
    const morvane::Settings refused = morvane::readSettings(112);
    EXPECT_FALSE(refused.controller);
    EXPECT_NE(morvane::messages::settingProblems(refused.problems)
                  .find("; MORVANE_CONTROLLER=us2066 is only used with MORVANE_ADDRESS"),
              std::string::npos);
    clearLibrarySettings();
}

}  // namespace
