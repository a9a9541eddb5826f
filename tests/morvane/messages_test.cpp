// The library's lines from the values its decisions return: every step and
// every cause of a bus failure, and every way a named wiring disagrees.
#include "morvane/messages/messages.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "module_bus.h"
#include "morvane/kinds/module_kinds.h"

namespace {

using morvane::BusError;
using morvane::Cause;
using morvane::Step;
using namespace std::chrono_literals;

struct FailureRow {
    const char* name;
    BusError error;
    const char* said;
};

void PrintTo(const FailureRow& r, std::ostream* os) {
    *os << r.name;
}

BusError failed(Step step, Cause cause, int error = 0) {
    BusError e;
    e.device = "/dev/i2c-1";
    e.step = step;
    e.address = 0x27;
    e.cause = cause;
    e.error = error;
    return e;
}

BusError waited(Step step, std::chrono::milliseconds time) {
    BusError e = failed(step, Cause::noAnswerInTime);
    e.device = "/run/lcd.sock";
    e.waited = time;
    return e;
}

BusError phrase(const char* words) {
    BusError e = failed(Step::refuse, Cause::phrase);
    e.phrase = words;
    return e;
}

BusError named(BusError e, const char* adapter) {
    e.adapterName = adapter;
    return e;
}

class BusFailureWords : public ::testing::TestWithParam<FailureRow> {};

TEST_P(BusFailureWords, NameTheDeviceTheStepTheAddressAndWhy) {
    EXPECT_EQ(morvane::messages::busFailure(GetParam().error), GetParam().said);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, BusFailureWords,
    ::testing::Values(
        // Each step, with the system's reason.
        FailureRow{"Open", failed(Step::open, Cause::system, EBUSY),
                   "/dev/i2c-1: cannot open for the display at 0x27: Device or resource busy"},
        FailureRow{"Connect", failed(Step::connect, Cause::system, ECONNREFUSED),
                   "/dev/i2c-1: cannot connect for the display at 0x27: Connection refused"},
        FailureRow{"Refuse", failed(Step::refuse, Cause::system, EPERM),
                   "/dev/i2c-1: refusing the display at 0x27: Operation not permitted"},
        FailureRow{"Reach", failed(Step::reach, Cause::notABus),
                   "/dev/i2c-1: cannot reach the display at 0x27: neither an I2C adapter nor a "
                   "display socket"},
        FailureRow{"Select", failed(Step::select, Cause::system, EBUSY),
                   "/dev/i2c-1: cannot select the display at 0x27: Device or resource busy"},
        FailureRow{"Write", failed(Step::write, Cause::system, ENXIO),
                   "/dev/i2c-1: cannot write to the display at 0x27: No such device or address"},
        FailureRow{"Read", failed(Step::read, Cause::system, EREMOTEIO),
                   "/dev/i2c-1: cannot read from the display at 0x27: Remote I/O error"},
        // What the system's reason leaves to do, where there is something.
        FailureRow{"OpenRefusedToTheUser", failed(Step::open, Cause::system, EACCES),
                   "/dev/i2c-1: cannot open for the display at 0x27: Permission denied (join the "
                   "i2c group: sudo adduser $USER i2c, then log in again)"},
        FailureRow{"NoSuchAdapter", failed(Step::open, Cause::system, ENOENT),
                   "/dev/i2c-1: cannot open for the display at 0x27: No such file or directory "
                   "(load i2c-dev: sudo modprobe i2c-dev; on a Raspberry Pi, enable I2C in "
                   "raspi-config)"},
        // Each cause worded from what it holds, or always the same.
        FailureRow{"NoAnswerInTime", waited(Step::write, 2000ms),
                   "/run/lcd.sock: cannot write to the display at 0x27: no answer within 2 s (is "
                   "the display stopped?)"},
        FailureRow{"NoAnswerInTenths", waited(Step::write, 7440ms),
                   "/run/lcd.sock: cannot write to the display at 0x27: no answer within 7.4 s "
                   "(is the display stopped?)"},
        FailureRow{"Nonsense", failed(Step::read, Cause::nonsense),
                   "/dev/i2c-1: cannot read from the display at 0x27: the display's answer makes "
                   "no sense"},
        FailureRow{"Phrase", phrase("/run/x: not private to user 1000 (owner 0, mode 0755)"),
                   "/dev/i2c-1: refusing the display at 0x27: /run/x: not private to user 1000 "
                   "(owner 0, mode 0755)"},
        FailureRow{"DisplayFull", failed(Step::read, Cause::displayFull),
                   "/dev/i2c-1: cannot read from the display at 0x27: the virtual display "
                   "already serves all the programs it takes, and refused this one"},
        FailureRow{
            "NoProc", failed(Step::connect, Cause::noProc),
            "/dev/i2c-1: cannot connect for the display at 0x27: /proc is not mounted, "
            "and the socket is reached through /proc/thread-self/fd (mount it: mount -t proc "
            "proc /proc)"},
        // A stuck bus is the wiring's fault, whatever was being done.
        FailureRow{"Stuck", named(failed(Step::write, Cause::stuck), "bcm2835 (i2c@7e804000)"),
                   "/dev/i2c-1 (bcm2835 (i2c@7e804000)): the bus does not answer in time (SDA "
                   "or SCL held low? check the wiring, the pull-ups and the module's power)"}),
    [](const ::testing::TestParamInfo<FailureRow>& info) { return info.param.name; });

struct DisagreementRow {
    const char* name;
    morvane::Disagreement disagreement;
    const char* named;  // MORVANE_WIRING
    wire::Expander kind;
    const char* readsBackAs;
    const char* said;
};

void PrintTo(const DisagreementRow& r, std::ostream* os) {
    *os << r.name;
}

class DisagreementWords : public ::testing::TestWithParam<DisagreementRow> {};

TEST_P(DisagreementWords, FollowWhatTheSettingNamed) {
    const DisagreementRow& r = GetParam();
    morvane::Settings settings;
    settings.board = *wire::parseBoard(r.named).board;
    morvane::Detection detection;
    detection.kind = &morvane::kindOf(r.kind);
    detection.board = *settings.board;
    detection.disagreement = r.disagreement;
    if (r.readsBackAs) {
        detection.readsBackAs = *wire::parseBoard(r.readsBackAs).board;
    }
    const testing_support::ModuleBus bus(0x38, {}, {}, "/dev/i2c-1");
    EXPECT_EQ(morvane::messages::board(detection, settings, bus, 0x38),
              std::string("/dev/i2c-1: display at 0x38, wiring ") + r.said);
}

// A wiring of another kind of expander than the one found is refused, with the
// wirings that fit it.
TEST(OtherKindRefused, NamesTheWiringsThatFit) {
    const struct {
        const char* named;
        wire::Expander found;
        const char* said;
    } rows[] = {
        {"common", wire::Expander::mcp23017,
         "the expander at 0x20 is an MCP23017, but MORVANE_WIRING=common wires a PCF8574: the "
         "display is not driven (the wirings that fit: mcp23017-plate, or a map of its pins "
         "GPA0-GPA7 and GPB0-GPB7)"},
        {"mcp23017-plate", wire::Expander::pcf8574,
         "the expander at 0x20 is a PCF8574, but MORVANE_WIRING=mcp23017-plate wires an "
         "MCP23017: the display is not driven (the wirings that fit: common, rs-e-swapped, "
         "data-low, or a map of its pins P0-P7)"},
    };
    const testing_support::ModuleBus bus(0x20, {}, {}, "/dev/i2c-1");
    for (const auto& row : rows) {
        morvane::Detection detection;
        detection.kind = &morvane::kindOf(row.found);
        detection.board = *wire::parseBoard(row.named).board;
        detection.disagreement = morvane::Disagreement::otherKind;
        EXPECT_EQ(morvane::messages::otherKindRefused(detection, bus, 0x20),
                  std::string("/dev/i2c-1: ") + row.said);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, DisagreementWords,
    ::testing::Values(
        DisagreementRow{"OtherWiring", morvane::Disagreement::otherWiring, "common",
                        wire::Expander::pcf8574, "data-low",
                        "common (MORVANE_WIRING), backlight on high, but the read-back "
                        "disagreed: wiring data-low reads back"},
        DisagreementRow{"NothingReadsBack", morvane::Disagreement::nothingReadsBack, "common",
                        wire::Expander::pcf8574, nullptr,
                        "common (MORVANE_WIRING), backlight on high, but the read-back "
                        "disagreed: no wiring reads back"}),
    [](const ::testing::TestParamInfo<DisagreementRow>& info) { return info.param.name; });

}  // namespace

namespace {

// Where something answered and was left alone, no line says that nothing
// answered in the ranges: no display did, beside it.
TEST(NothingFoundWords, NeverNothingWhereSomethingAnswered) {
    const struct {
        const char* what;
        bool addressSet;
        std::vector<morvane::Answering> graphic;
        const char* last;
    } rows[] = {
        {"nothing at all",
         false,
         {},
         "/dev/i2c-1: nothing answers at 0x27, nor anywhere in 0x20-0x27 or 0x38-0x3f: check the "
         "module's wiring and power"},
        {"a graphic OLED",
         false,
         {{"/dev/i2c-1", 0x3C}},
         "/dev/i2c-1: nothing answers at 0x27, and no display answers in 0x20-0x27 or 0x38-0x3f "
         "beside what is left alone: check the module's wiring and power"},
        {"nothing at all, the address set",
         true,
         {},
         "/dev/i2c-1: nothing answers at 0x27 (MORVANE_ADDRESS); nothing answers in 0x20-0x27 or "
         "0x38-0x3f either"},
        {"a graphic OLED, the address set",
         true,
         {{"/dev/i2c-1", 0x3C}},
         "/dev/i2c-1: nothing answers at 0x27 (MORVANE_ADDRESS); no display answers in 0x20-0x27 "
         "or 0x38-0x3f either"},
    };
    for (const auto& row : rows) {
        morvane::SearchResult search;
        search.wanted = 0x27;
        search.addressSet = row.addressSet;
        search.lookedAt = {"/dev/i2c-1"};
        search.graphic = row.graphic;
        const std::vector<std::string> lines = morvane::messages::search(search);
        ASSERT_FALSE(lines.empty()) << row.what;
        EXPECT_EQ(lines.back(), row.last) << row.what;
    }
}

}  // namespace
