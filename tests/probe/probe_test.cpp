#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "probe/display_test.h"
#include "probe/findings.h"
#include "probe/options.h"
#include "probe/probe_messages.h"

namespace probe {
namespace {

TEST(ProbeOptions, TakesItsFlagsInAnyOrderAndRefusesAnythingElse) {
    struct Case {
        std::vector<const char*> arguments;
        bool all, json, test;
        std::string problem;
    };
    const Case cases[] = {
        {{}, false, false, false, ""},
        {{"--test", "--json"}, false, true, true, ""},
        {{"--all", "--all"}, true, false, false, ""},
        {{"--json", "-j"}, false, true, false, "unknown argument -j"},
        {{"--test=1"}, false, false, false, "unknown argument --test=1"},
    };
    for (const Case& c : cases) {
        const Options options = parseOptions(c.arguments);
        EXPECT_EQ(options.problem, c.problem);
        if (c.problem.empty()) {
            EXPECT_EQ(options.all, c.all);
            EXPECT_EQ(options.json, c.json);
            EXPECT_EQ(options.test, c.test);
        }
    }
}

// A backpack that reads back and holds what was written.
DisplayTest soundBackpack() {
    DisplayTest test;
    test.expander = test.readable = test.readsBack = true;
    test.character = 0;
    test.ramHolds = test.putBack = true;
    test.busyFor = std::chrono::microseconds{1600};
    return test;
}

// Whether the advice for a test's evidence is one line starting with each of starts, in order.
::testing::AssertionResult adviceStarts(const DisplayTest& test,
                                        const std::vector<std::string>& starts) {
    Findings findings;
    findings.test = test;
    const std::vector<std::string> lines = messages::advice(findings);
    bool alike = lines.size() == starts.size();
    for (std::size_t i = 0; alike && i < lines.size(); ++i) {
        alike = lines[i].rfind(starts[i], 0) == 0;
    }
    if (alike) {
        return ::testing::AssertionSuccess();
    }
    std::string said;
    for (const std::string& line : lines) {
        said += "\n  " + line;
    }
    return ::testing::AssertionFailure() << "the advice:" << said;
}

TEST(ProbeTest, EachFaultIsOneAndGetsOnlyTheAdviceItsEvidencePointsTo) {
    struct Case {
        const char* what;
        void (*change)(DisplayTest&);
        bool fault;
        std::vector<std::string> advice;
    };
    const Case cases[] = {
        {"sound",
         [](DisplayTest&) {},
         false,
         {"Advice: the controller's RAM reads back as written. If the glass shows nothing, turn "
          "the contrast potentiometer"}},
        {"nothing reads back",
         [](DisplayTest& t) { t.readsBack = false; },
         true,
         {"Advice: RW is not wired (tied to ground), or no controller answers"}},
        {"RW not wired, as set",
         [](DisplayTest& t) { t.readable = false; },
         false,
         {"Advice: RW is not wired (tied to ground), or no controller answers"}},
        {"reads come and go",
         [](DisplayTest& t) { t.readsSteady = false; },
         true,
         {"Advice: reads come and go"}},
        {"RAM that does not hold",
         [](DisplayTest& t) { t.ramHolds = false; },
         true,
         {"Advice: reads come and go"}},
        {"a lost nibble",
         [](DisplayTest& t) {
             t.ramHolds = false;
             t.nibbleLost = true;
         },
         true,
         {"Advice: a nibble was lost"}},
        {"not put back",
         [](DisplayTest& t) { t.putBack = false; },
         true,
         {"Advice: the controller's RAM reads back as written. If the glass shows nothing, turn "
          "the contrast potentiometer"}},
        {"still busy",
         [](DisplayTest& t) {
             t.busyFor.reset();
             t.stillBusy = true;
         },
         true,
         {"Advice: the controller stays busy"}},
        {"every code shown: no CGRAM test, no RAM advice",
         [](DisplayTest& t) {
             t.character.reset();
             t.everyCodeShown = true;
             t.ramHolds = t.putBack = false;
         },
         false,
         {}},
        {"a controller with its own I2C", [](DisplayTest& t) { t = DisplayTest{}; }, false, {}},
        {"the bus failed",
         [](DisplayTest& t) { t.result.status = morvane::BusStatus::noAnswer; },
         true,
         {}},
    };
    for (const Case& c : cases) {
        DisplayTest test = soundBackpack();
        c.change(test);
        EXPECT_EQ(foundAFault(test), c.fault) << c.what;
        EXPECT_TRUE(adviceStarts(test, c.advice)) << c.what;
    }
}

}  // namespace
}  // namespace probe
