// A print sends only the cells it changes: the glass, the RAM and the counter
// after every call are what writing the whole text gives, on every kind of
// module, and a print after another program's (or process's) turn on the
// display writes its whole text again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "lcdsim/model/pca9633.h"
#include "morvane/buses/exclusion.h"
#include "morvane/buses/open_bus.h"
#include "morvane/display/display.h"
#include "morvane/display/print_plan.h"
#include "stderr_capture.h"
#include "temp_dir.h"
#include "virtual_bus.h"
#include "wire/socket_path.h"
#include "wire/wiring.h"

namespace {

using testing_support::StderrCapture;
using testing_support::TempDir;
using testing_support::VirtualBus;

// Refuses a longer write before anything reaches the wire, as an SMBus host or
// a bridge does; counts the bytes it lets through.
class Bridge final : public morvane::Bus {
public:
    Bridge(std::unique_ptr<morvane::Bus> inner, std::size_t longest)
        : Bus(inner->device()), inner_(std::move(inner)), longest_(longest) {}
    morvane::BusResult write(std::uint8_t address, std::span<const std::uint8_t> bytes) override {
        if (bytes.size() > longest_) {
            return {morvane::BusStatus::tooLong,
                    morvane::systemError(device(), morvane::Step::write, address, EINVAL)};
        }
        return inner_->write(address, bytes);
    }
    morvane::BusResult read(std::uint8_t address, std::span<std::uint8_t> into) override {
        return inner_->read(address, into);
    }
    int lockFile(std::uint8_t address) override { return inner_->lockFile(address); }

private:
    std::unique_ptr<morvane::Bus> inner_;
    std::size_t longest_;
};

struct ModuleCase {
    const char* name;
    const char* board;  // a backpack's; nullptr for a controller of its own
    std::optional<lcd::ControllerKind> kind{};
    std::uint8_t address = 0x38;
    std::size_t longest = morvane::Bus::kMaxTransaction;
};

void PrintTo(const ModuleCase& c, std::ostream* os) {
    *os << c.name;
}

// One display on a virtual bus of its own, as the library drives it.
struct Driven {
    explicit Driven(const ModuleCase& c, const std::string& socket)
        : bus(socket, c.address, board(c)) {
        if (c.kind) {
            bus.withReceiver([&](lcd::PacketReceiver& r) {
                r.setControlByteDisplay(lcd::makeControlByteDisplay(*c.kind, c.address));
                if (*c.kind == lcd::ControllerKind::aip31068) {
                    r.setBacklightChip(std::make_unique<lcd::Pca9633>(0x62));
                }
            });
        }
        system.openDevice = [longest = c.longest](const std::string& device, std::uint8_t address) {
            morvane::OpenResult opened = morvane::openDevice(device, address);
            if (opened.bus) {
                opened.bus = std::make_unique<Bridge>(std::move(opened.bus), longest);
            }
            return opened;
        };
        settings.device = socket;
        settings.address = c.address;
        settings.addressSet = c.kind == lcd::ControllerKind::us2066;
    }
    static wire::Board board(const ModuleCase& c) {
        return c.board ? *wire::namedBoard(c.board) : wire::Board{};
    }

    // "init", "cls", "pos:N", "print:TEXT" ('_' a space), "cursor:1"
    void call(const std::string& word) {
        const auto colon = word.find(':');
        const std::string name = word.substr(0, colon);
        std::string argument = colon == std::string::npos ? "" : word.substr(colon + 1);
        if (name == "init") {
            display.init(settings);
        } else if (name == "cls") {
            display.clear();
        } else if (name == "pos") {
            display.moveTo(static_cast<std::uint8_t>(std::stoi(argument)));
        } else if (name == "print") {
            std::replace(argument.begin(), argument.end(), '_', ' ');
            display.print(argument);
        } else {
            display.cursor(argument == "1");
        }
    }

    // The controller's whole RAM as the glass cells reach it, its counter and cursor.
    std::string state() {
        bus.settle();
        std::string said;
        bus.withReceiver([&](lcd::PacketReceiver& r) {
            const lcd::Controller& c = r.controller();
            const lcd::Geometry all = c.fourLines() ? lcd::Geometry{32, 4} : lcd::Geometry{40, 2};
            for (const std::string& row : c.rows(all)) {
                said += "[" + row + "]";
            }
            said += " counter " + std::to_string(c.addressCounter());
            said += c.cursor(all).underline ? " cursor on" : " cursor off";
        });
        return said;
    }

    // The bytes the bus has carried to the module so far.
    std::uint64_t bytes() {
        bus.settle();
        std::uint64_t carried = 0;
        bus.withReceiver([&](lcd::PacketReceiver& r) { carried = r.bytes(); });
        return carried;
    }

    VirtualBus bus;
    morvane::System system;
    morvane::Settings settings;
    morvane::Display display{
        [this](const morvane::Settings& s) { return morvane::findDisplay(s, system); }};
};

struct Sequence {
    const char* name;
    const char* calls;
};

constexpr Sequence kSequences[] = {
    {"clock ticks, a second then the minute",
     "pos:0 print:12/16/2026_____9:37:03_AM pos:0 print:12/16/2026_____9:37:04_AM "
     "pos:0 print:12/16/2026_____9:38:00_AM pos:0 print:12/16/2026_____9:38:00_AM"},
    {"a time one character shorter, then longer",
     "pos:0 print:12/31/2026_____12:59:59_PM pos:0 print:12/31/2026_____1:00:19_PM "
     "pos:0 print:12/31/2026_____10:00:19_PM"},
    {"past the first line's end into the second",
     "pos:30 print:abcdefghijklmnopqrst pos:30 print:abcdefghijklmnOpqrsT pos:64 print:xyz"},
    {"past the second line's end into the first",
     "pos:100 print:0123456789ABCDEF pos:100 print:0123456789ABCDEf print:tail"},
    {"the cursor on", "cursor:1 print:hello_world pos:0 print:hello_World pos:0 print:hello"},
    {"a text longer than every cell",
     "print:0123456789012345678901234567890123456789012345678901234567890123456789"
     "0123456789012345678901234567890123456789 pos:0 print:0123456789X"},
    {"from an address no cell has", "pos:45 print:abcdefgh pos:45 print:abcdefgh pos:45 print:a"},
    {"after LCD_Cls and LCD_Init",
     "print:abcdef cls print:abcdef init print:abcdef pos:0 print:abc"},
    {"the second line, then the first",
     "pos:64 print:second pos:0 print:first pos:64 print:secOnd"},
};

class ChangedCells : public ::testing::TestWithParam<ModuleCase> {};

// The reference writes every text whole: before each call a stand-in for
// another program takes a turn on its display's lock.
TEST_P(ChangedCells, LeaveWhatAWholeWriteLeaves) {
    const ModuleCase& c = GetParam();
    for (const Sequence& sequence : kSequences) {
        SCOPED_TRACE(sequence.name);
        TempDir dir;
        Driven tested(c, dir.file("tested.sock"));
        Driven whole(c, dir.file("whole.sock"));
        const wire::UniqueFd othersLock =
            morvane::openLockFile(morvane::socketLockPath(whole.bus.path()));
        const StderrCapture quiet;  // what the library finds and says
        tested.call("init");
        whole.call("init");
        std::istringstream words(sequence.calls);
        for (std::string word; words >> word;) {
            { const morvane::Exclusive others(othersLock.get()); }
            tested.call(word);
            whole.call(word);
            ASSERT_EQ(tested.state(), whole.state()) << "after " << word;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Modules, ChangedCells,
    ::testing::Values(ModuleCase{"common_backpack", "common"}, ModuleCase{"mcp23008", "mcp23008"},
                      ModuleCase{"plate", "mcp23017-plate"},
                      ModuleCase{"aip31068", nullptr, lcd::ControllerKind::aip31068, 0x3E},
                      ModuleCase{"st7032", nullptr, lcd::ControllerKind::st7032, 0x3E},
                      ModuleCase{"us2066", nullptr, lcd::ControllerKind::us2066, 0x3C},
                      ModuleCase{"smbus_send_byte", "common", std::nullopt, 0x38, 1},
                      ModuleCase{"smbus_block_writes", "common", std::nullopt, 0x38, 33}),
    [](const auto& info) { return std::string(info.param.name); });

// Another program on the same display (its own connection, the same lock
// file) writes between two of this one's prints: the next print writes its
// whole text again, as it does today, and the glass shows it.
TEST(ChangedCellsShared, AnotherProgramsTurnMakesEveryCellUnsure) {
    TempDir dir;
    const ModuleCase common{"common", "common"};
    Driven mine(common, dir.file("lcd.sock"));
    morvane::Display theirs(
        [&](const morvane::Settings& s) { return morvane::findDisplay(s, mine.system); });
    const StderrCapture quiet;
    mine.call("init");
    mine.call("pos:0");
    mine.call("print:mine_mine_mine");
    const std::uint64_t before = mine.bytes();
    mine.call("pos:0");
    mine.call("print:mine_mine_mine");
    const std::uint64_t unchanged = mine.bytes() - before;
    theirs.init(mine.settings);
    theirs.print("their text");
    const std::uint64_t beforeAgain = mine.bytes();
    mine.call("pos:0");
    mine.call("print:mine_mine_mine");
    const std::uint64_t again = mine.bytes() - beforeAgain;
    EXPECT_NE(mine.state().find("[mine mine mine "), std::string::npos) << mine.state();
    // LCD_Pos and an address set: 2 transactions; the whole text 15 characters of 4 bytes.
    EXPECT_LE(unchanged, 2u * 6);
    EXPECT_GE(again, 15u * 4);
}

// The plan for one print, on a backpack (4 bytes a character, 5 an address set
// after data, 1 more back to data) and on a controller of its own (1, 3, 2).
struct PlanCase {
    const char* name;
    const char* shown;  // what the shadow holds from 0, every cell known
    const char* text;   // printed from 0
    bool backpack;
    bool counterKnown;
    const char* plan;  // "@A" an address set to A, "w:F+L" characters F..F+L
};

std::string said(const morvane::PrintPlan& plan) {
    std::string text;
    for (const morvane::PrintPlan::Run& run : plan.runs) {
        if (run.moveTo) {
            text += "@" + std::to_string(*run.moveTo) + " ";
        }
        text += "w:" + std::to_string(run.from) + "+" + std::to_string(run.length) + " ";
    }
    if (plan.endAt) {
        text += "@" + std::to_string(*plan.endAt) + " ";
    }
    return text;
}

TEST(PrintPlan, SkipsARunOnlyWhereAnAddressSetCostsLess) {
    const PlanCase cases[] = {
        {"nothing changed: the counter set where the text ends", "hello world", "hello world", true,
         true, "@11 "},
        {"one cell changed amid the text", "hello world", "hello World", true, true,
         "@6 w:6+1 @11 "},
        {"one unchanged cell between two changes is written", "abcde", "XbXde", true, true,
         "w:0+3 @5 "},
        {"two unchanged cells between changes are skipped", "abcde", "XbcXe", true, true,
         "w:0+1 @3 w:3+2 "},
        {"one unchanged cell at the end is written", "abcde", "abcdX_", true, true, "@4 w:4+2 "},
        {"on its own controller five cells cost as much as the set", "abcdefg", "XbcdefX", false,
         true, "w:0+7 "},
        {"six cells cost more", "abcdefgh", "XbcdefgX", false, true, "w:0+1 @7 w:7+1 "},
        {"an unknown counter is set at the first change", "abc", "abX", true, false, "@2 w:2+1 "},
        {"an unknown counter, nothing changed", "abc", "abc", true, false, "@3 "},
    };
    for (const PlanCase& c : cases) {
        SCOPED_TRACE(c.name);
        morvane::Shadow shadow;
        shadow.clear();
        for (const char* p = c.shown; *p; ++p) {
            shadow.write(static_cast<std::uint8_t>(*p));
        }
        shadow.moveTo(0);
        std::string text = c.text;
        std::replace(text.begin(), text.end(), '_', ' ');
        const morvane::Link::Costs costs =
            c.backpack ? morvane::Link::Costs{4, 5, 1} : morvane::Link::Costs{1, 3, 2};
        EXPECT_EQ(said(morvane::planPrint(shadow, text, costs, c.counterKnown, true)), c.plan);
    }
}

// Cells not known, and a controller whose address sets do not follow its
// counting, are written whatever they hold.
TEST(PrintPlan, WritesEveryCellItCannotSkip) {
    morvane::Shadow shadow;
    for (const char c : std::string("abcdef")) {
        shadow.write(static_cast<std::uint8_t>(c));
    }
    shadow.moveTo(0);
    const morvane::Link::Costs costs{4, 5, 1};
    EXPECT_EQ(said(morvane::planPrint(shadow, "abcdef", costs, true, true)), "@6 ");
    EXPECT_EQ(said(morvane::planPrint(shadow, "abcdef", costs, true, false)), "w:0+6 ");
    // The print's earlier pieces reached cells 2 and 3 already.
    const morvane::PrintPlan again =
        morvane::planPrint(shadow, "abcdef", costs, true, true, morvane::Reached{0b1100});
    EXPECT_EQ(said(again), "@2 w:2+2 @6 ");
    EXPECT_EQ(again.reached, morvane::Reached{0b111111});
    shadow.forget();
    EXPECT_EQ(said(morvane::planPrint(shadow, "abcdef", costs, true, true)), "w:0+6 ");
    shadow.initialise();
    EXPECT_EQ(said(morvane::planPrint(shadow, "      ", costs, true, true)), "w:0+6 ")
        << "after an initialisation no cell is known, blank or not";
}

}  // namespace
