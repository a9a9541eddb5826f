// The heal, unit by unit: when the idle work is due (a check a second on a
// board that reads back, a rewrite at MORVANE_REFRESH's period on any board, the
// line said once a minute), and the display shown again as the library does it
// after a disagreement or at a rewrite: the board made ready again, the
// controller initialised as after power-on, the shadow written back. The check
// itself is the controller's (controller_check_test.cpp).
#include "morvane/display/heal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "morvane/kinds/expander_link.h"
#include "morvane/kinds/hd44780_controller.h"
#include "shadowed_module.h"

namespace {

using morvane::Heal;
using morvane::IdleWork;
using testing_support::ShadowedModule;
using namespace std::chrono_literals;

struct DueRow {
    const char* name;
    bool readsBack;
    std::optional<std::chrono::seconds> refresh;  // MORVANE_REFRESH
    std::function<void(Heal&, const morvane::Settings&)> before;
    IdleWork due;
    // When the next work is due, from now; empty: never. Zero: already.
    std::optional<std::chrono::seconds> dueIn;
};

void PrintTo(const DueRow& r, std::ostream* os) {
    *os << r.name;
}

void nothingYet(Heal&, const morvane::Settings&) {}
void shown(Heal& heal, const morvane::Settings& settings) {
    heal.shown(settings);
}
void checked(Heal& heal, const morvane::Settings&) {
    heal.checked();
}

class HealDue : public ::testing::TestWithParam<DueRow> {};

TEST_P(HealDue, ChecksEachSecondAndRewritesAtTheRefreshPeriod) {
    const DueRow& r = GetParam();
    morvane::Settings settings;
    settings.refresh = r.refresh;
    Heal heal;
    const auto before = Heal::Clock::now();
    r.before(heal, settings);
    const auto after = Heal::Clock::now();
    EXPECT_EQ(heal.due(settings, r.readsBack), r.due);
    const std::optional<Heal::Clock::time_point> at = heal.dueAt(settings, r.readsBack);
    ASSERT_EQ(at.has_value(), r.dueIn.has_value());
    if (r.dueIn && *r.dueIn == 0s) {
        EXPECT_LE(*at, after);
    } else if (r.dueIn) {
        EXPECT_GE(*at, before + *r.dueIn);
        EXPECT_LE(*at, after + *r.dueIn);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, HealDue,
    ::testing::Values(
        // A board that cannot be read, without MORVANE_REFRESH: nothing, ever.
        DueRow{"UncheckedAndNotRefreshed", false, std::nullopt, shown, IdleWork::none,
               std::nullopt},
        DueRow{"NeverShownUnreadable", false, std::nullopt, nothingYet, IdleWork::none,
               std::nullopt},
        // One that reads back: checked at once, then a second after each showing
        // or check.
        DueRow{"ReadsBackNeverChecked", true, std::nullopt, nothingYet, IdleWork::check, 0s},
        DueRow{"ReadsBackJustShown", true, std::nullopt, shown, IdleWork::none, 1s},
        DueRow{"ReadsBackJustChecked", true, std::nullopt, checked, IdleWork::none, 1s},
        // MORVANE_REFRESH: written again at its period, whether it reads back or not;
        // the rewrite goes before a check.
        DueRow{"RefreshedUnreadableDue", false, 1s, nothingYet, IdleWork::showAgain, 0s},
        DueRow{"RefreshedUnreadableJustShown", false, 10s, shown, IdleWork::none, 10s},
        DueRow{"RefreshedReadsBackDue", true, 10s, nothingYet, IdleWork::showAgain, 0s},
        DueRow{"RefreshedReadsBackChecksBetween", true, 10s, shown, IdleWork::none, 1s}),
    [](const ::testing::TestParamInfo<DueRow>& info) { return info.param.name; });

// The line that says the display was shown again: once a minute at most.
TEST(HealSaid, OnceAMinuteAtMost) {
    Heal heal;
    EXPECT_TRUE(heal.sayShownAgain());
    EXPECT_FALSE(heal.sayShownAgain());
    heal.shown({});
    EXPECT_FALSE(heal.sayShownAgain());
}

constexpr const char* kShown = "print:Heal_me pos:64 print:line_two cursor:1";
constexpr const char* kNoRw = "rs=P0,rw=none,e=P2,d4=P4,d5=P5,d6=P6,d7=P7,bl=P3";

struct ShownAgainRow {
    const char* name;
    const char* board;
    std::function<void(lcd::Module&)> disturb;
    const char* then;  // printed once shown again
    std::vector<std::string> lines;
};

void PrintTo(const ShownAgainRow& r, std::ostream* os) {
    *os << r.name;
}

void powerCut(lcd::Module& m) {
    m.powerCycle();
}
// A glitch on E: one nibble too many, and every byte after it out of step.
void nibbleOutOfStep(lcd::Module& m) {
    const wire::Wiring& w = m.board().wiring;
    m.portWrite(w.port(0x0, {.enable = true}));
    m.portWrite(w.port(0x0, {}));
}

std::string line(const std::string& text) {
    return text + std::string(40 - text.size(), ' ');
}

class ShownAgain : public ::testing::TestWithParam<ShownAgainRow> {};

TEST_P(ShownAgain, AsTheDisplayShouldShowIt) {
    const ShownAgainRow& r = GetParam();
    const wire::Board board = *wire::parseBoard(r.board).board;
    ShadowedModule display(board);
    display.calls(kShown);
    r.disturb(display.module());

    // As the display does it: the board made ready again, the controller
    // initialised from an unknown state, the shadow written back.
    morvane::ExpanderLink link(display.bus(), 0x38, board);
    ASSERT_TRUE(link.setUp());
    std::vector<std::chrono::microseconds> waits;
    ASSERT_TRUE(morvane::hd44780().initialise(link, false, morvane::Settings{},
                                              [&](std::chrono::microseconds settle) {
                                                  waits.push_back(settle);
                                                  return link.flush();
                                              }));
    display.shadow().restore(link, morvane::hd44780());
    ASSERT_TRUE(link.flush());
    display.calls(r.then);

    EXPECT_EQ(waits.front(), wire::hd44780::kAfterFirstWake);  // as after power-on
    EXPECT_EQ(display.moduleLines(), r.lines);
    EXPECT_TRUE(display.moduleCursor());
    const lcd::CursorView cursor = display.module().controller().cursor({40, 2});
    EXPECT_EQ(cursor.row, 1);
    EXPECT_EQ(cursor.column, std::string(r.then).empty() ? 8 : 9);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ShownAgain,
    ::testing::Values(
        ShownAgainRow{
            "AfterAPowerCut", "common", powerCut, "", {line("Heal_me"), line("line_two")}},
        // The next print lands whole.
        ShownAgainRow{"AfterANibbleOutOfStep",
                      "common",
                      nibbleOutOfStep,
                      "print:!",
                      {line("Heal_me"), line("line_two!")}},
        // Boards that cannot be read, written again at MORVANE_REFRESH's period.
        ShownAgainRow{"AnMcp23008AfterAPowerCut",
                      "mcp23008",
                      powerCut,
                      "",
                      {line("Heal_me"), line("line_two")}},
        ShownAgainRow{
            "NoRwAfterAPowerCut", kNoRw, powerCut, "", {line("Heal_me"), line("line_two")}}),
    [](const ::testing::TestParamInfo<ShownAgainRow>& info) { return info.param.name; });

}  // namespace
