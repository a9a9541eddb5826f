// The five operations, end to end: the real library, a local virtual bus, and
// the controller model showing what a module would. The library carries the
// calls out on its own thread: each test waits for the glass to show what it
// expects, with a generous limit.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Morvane.h"
#include "eventually.h"
#include "library_helpers.h"
#include "library_settings.h"
#include "morvane/display/display.h"
#include "morvane/finding/variables.h"
#include "stderr_capture.h"
#include "temp_dir.h"
#include "virtual_bus.h"
#include "wire/hd44780.h"
#include "wire/wiring.h"

namespace {

namespace variables = morvane::variables;
using testing_support::clearLibrarySettings;
using testing_support::eventually;
using testing_support::LibraryTest;
using testing_support::Packet;
using testing_support::setLibrarySetting;
using testing_support::StderrCapture;
using testing_support::TempDir;
using testing_support::useLibrarySettings;
using testing_support::VirtualBus;
using Rows = std::vector<std::string>;

const lcd::Geometry k16x2{16, 2};
const std::string kBlank(16, ' ');

Rows screen(VirtualBus& bus) {
    bus.settle();
    Rows rows;
    bus.withModule([&](lcd::Module& m) { rows = m.controller().rows(k16x2); });
    return rows;
}

lcd::CursorView cursor(VirtualBus& bus) {
    bus.settle();
    lcd::CursorView view;
    bus.withModule([&](lcd::Module& m) { view = m.controller().cursor(k16x2); });
    return view;
}

::testing::AssertionResult Shows(VirtualBus& bus, const Rows& expected) {
    Rows rows;
    if (eventually([&] { return (rows = screen(bus)) == expected; })) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "the glass shows " << ::testing::PrintToString(rows);
}

::testing::AssertionResult ShowsRow(VirtualBus& bus, std::size_t row, const std::string& expected) {
    Rows rows;
    if (eventually([&] { return (rows = screen(bus)).at(row) == expected; })) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "row " << row << " shows \"" << rows.at(row) << "\"";
}

::testing::AssertionResult CursorAt(VirtualBus& bus, int row, int column, bool underline) {
    lcd::CursorView view;
    if (eventually([&] {
            view = cursor(bus);
            return view.row == row && view.column == column && view.underline == underline;
        })) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "the cursor is at " << view.row.value_or(-1) << "," << view.column.value_or(-1)
           << (view.underline ? " underlined" : " not underlined");
}

// The operations' transactions: the writes that leave RW low. The library's
// idle check reads the controller, and each of its writes sets RW.
std::vector<Packet> operationPackets(VirtualBus& bus) {
    bus.settle();
    std::vector<Packet> kept;
    for (const Packet& p : bus.packets()) {
        const bool check =
            p.read || std::any_of(p.bytes.begin(), p.bytes.end(),
                                  [](std::uint8_t b) { return b & wire::kCommonWiring.rw; });
        if (!check) {
            kept.push_back(p);
        }
    }
    return kept;
}

// LCD_Init, and the initialisation carried out: it ends with Clear display.
::testing::AssertionResult Initialised(VirtualBus& bus) {
    bool cleared = false;  // under the bus's lock
    bus.withModule([&](lcd::Module& m) {
        m.controller().onWrite = [&](bool rs, std::uint8_t value) {
            cleared = cleared || (!rs && value == wire::hd44780::kClearDisplay);
        };
    });
    LCD_Init(112);
    const bool done = eventually([&] {
        bool seen = false;
        bus.withModule([&](lcd::Module&) { seen = cleared; });
        return seen;
    });
    bus.withModule([](lcd::Module& m) { m.controller().onWrite = nullptr; });
    return done ? ::testing::AssertionSuccess()
                : ::testing::AssertionFailure() << "LCD_Init never initialised the module";
}

class Operations : public LibraryTest {
protected:
    void SetUp() override {
        useLibrarySettings({{variables::kDevice, socket.c_str()}});
        ASSERT_TRUE(Initialised(bus));
    }

    TempDir dir;
    std::string socket = dir.file("lcd.sock");
    VirtualBus bus{socket};
};

TEST_F(Operations, InitLeavesABlankScreenWithTheCursorOff) {
    EXPECT_EQ(screen(bus), (Rows{kBlank, kBlank}));
    bus.withModule([](lcd::Module& m) {
        EXPECT_TRUE(m.controller().displayOn());
        EXPECT_TRUE(m.controller().fourBit());
        EXPECT_TRUE(m.controller().twoLines());
        EXPECT_TRUE(m.backlight());
    });
    EXPECT_FALSE(cursor(bus).underline);
    EXPECT_FALSE(cursor(bus).blink);
    EXPECT_EQ(cursor(bus).column, 0);
}

TEST_F(Operations, PrintPosAndClsWorkTheScreen) {
    LCD_Print("Hello");
    EXPECT_TRUE(ShowsRow(bus, 0, "Hello           "));

    LCD_Pos(64);
    LCD_Print("line 2");
    EXPECT_TRUE(Shows(bus, {"Hello           ", "line 2          "}));

    LCD_Pos(0);  // moves only, clears nothing
    EXPECT_TRUE(CursorAt(bus, 0, 0, false));
    EXPECT_EQ(screen(bus)[0], "Hello           ");
    LCD_Print("J");
    EXPECT_TRUE(ShowsRow(bus, 0, "Jello           "));

    LCD_Cls();
    EXPECT_TRUE(Shows(bus, {kBlank, kBlank}));
    EXPECT_EQ(cursor(bus).row, 0);
    EXPECT_EQ(cursor(bus).column, 0);
}

TEST_F(Operations, CurseurSwitchesTheUnderlineWithoutBlink) {
    LCD_Curseur(1);
    EXPECT_TRUE(CursorAt(bus, 0, 0, true));
    EXPECT_FALSE(cursor(bus).blink);
    LCD_Curseur(0);
    EXPECT_TRUE(CursorAt(bus, 0, 0, false));
    bus.withModule([](lcd::Module& m) { EXPECT_TRUE(m.controller().displayOn()); });
}

TEST_F(Operations, LongTextRunsPastTheLineEndAsAModuleDoes) {
    const std::string text = "0123456789abcdefghijklmnopqrstuvwxyzABCDE";  // 41 characters
    LCD_Print(text.c_str());
    // 0x00-0x27 take 40 characters; the 41st goes on at 0x40, the start of line 2.
    EXPECT_TRUE(Shows(bus, {"0123456789abcdef", "E               "}));
}

TEST_F(Operations, BytesGoOverUntranslated) {
    LCD_Print("\xE0\x7E");
    EXPECT_TRUE(ShowsRow(bus, 0, "\xE0\x7E" + std::string(14, ' ')));
}

TEST_F(Operations, AMebibyteOfTextArrivesWholeAndInOrder) {
    std::string text(1 << 20, ' ');
    for (std::size_t i = 0; i < text.size(); ++i) {
        text[i] = static_cast<char>(' ' + i % 95);
    }
    std::string received;
    bus.withModule([&](lcd::Module& m) {
        m.controller().onWrite = [&](bool rs, std::uint8_t value) {
            if (rs) {
                received.push_back(static_cast<char>(value));
            }
        };
    });
    bus.clearPackets();
    LCD_Print(text.c_str());
    EXPECT_TRUE(eventually(
        [&] {
            std::size_t size = 0;
            bus.withModule([&](lcd::Module&) { size = received.size(); });
            return size >= text.size();
        },
        std::chrono::minutes(2)));
    bus.withModule([&](lcd::Module& m) {
        m.controller().onWrite = nullptr;
        EXPECT_EQ(received.size(), text.size());
        EXPECT_TRUE(received == text);
    });
    // In pieces of at most 512 bytes, each full: no room for one more character.
    const auto packets = operationPackets(bus);
    ASSERT_GT(packets.size(), 1u);
    for (std::size_t i = 0; i < packets.size(); ++i) {
        EXPECT_LE(packets[i].bytes.size(), morvane::Display::kPieceBytes) << i;
        if (i + 1 < packets.size()) {
            EXPECT_GT(packets[i].bytes.size() + 4, morvane::Display::kPieceBytes) << i;
        }
    }
}

TEST_F(Operations, EachOperationIsOneTransaction) {
    const std::string sixteen = "0123456789abcdef";
    struct Case {
        const char* name;
        void (*call)();
        std::function<bool()> done;  // what the glass shows once it is carried out
    };
    for (const Case& c : std::initializer_list<Case>{
             {"LCD_Print", [] { LCD_Print("0123456789abcdef"); },
              [&] { return screen(bus)[0] == sixteen; }},
             {"LCD_Pos", [] { LCD_Pos(64); },
              [&] { return cursor(bus).row == 1 && cursor(bus).column == 0; }},
             {"LCD_Curseur", [] { LCD_Curseur(1); }, [&] { return cursor(bus).underline; }},
             {"LCD_Cls", [] { LCD_Cls(); }, [&] { return screen(bus)[0] == kBlank; }},
         }) {
        bus.clearPackets();
        c.call();
        ASSERT_TRUE(eventually(c.done)) << c.name;
        const auto packets = operationPackets(bus);
        ASSERT_EQ(packets.size(), 1u) << c.name;
        EXPECT_EQ(packets[0].address, 0x38) << c.name;
    }
    // Sixteen characters: 4 port bytes each and one for RS to settle, plus the address.
    bus.clearPackets();
    LCD_Print(sixteen.c_str());
    ASSERT_TRUE(ShowsRow(bus, 0, sixteen));
    EXPECT_LE(operationPackets(bus).at(0).bytes.size() + 1, 66u);
}

TEST_F(Operations, NullTextAndEmptyTextSendNothing) {
    bus.clearPackets();
    LCD_Print(nullptr);
    LCD_Print("");
    LCD_Pos(64);  // carried out after them
    ASSERT_TRUE(CursorAt(bus, 1, 0, false));
    EXPECT_EQ(operationPackets(bus).size(), 1u);
}

// The characters one connection's writes hand the controller, from the port
// bytes of the common wiring: each E fall with RS high and RW low latches a
// nibble of data, two make a character.
std::string charactersSent(const std::vector<Packet>& packets, int client) {
    const wire::Wiring& w = wire::kCommonWiring;
    std::string characters;
    std::uint8_t before = 0;
    int high = -1;  // the first nibble of a character, when one came
    for (const Packet& p : packets) {
        if (p.client != client || p.read) {
            continue;
        }
        for (const std::uint8_t port : p.bytes) {
            if ((before & w.enable) && !(port & w.enable) && (before & w.rs) && !(before & w.rw)) {
                const std::uint8_t nibble = w.nibble(before);
                if (high >= 0) {
                    characters.push_back(static_cast<char>(high << 4 | nibble));
                    high = -1;
                } else {
                    high = nibble;
                }
            }
            before = port;
        }
    }
    return characters;
}

// fork() while the parent's print waits on the bus: the child starts with an
// empty queue and no bus, opens its own at its first call, and sends only its
// own work; the parent's print and bus stay the parent's. (The child calls
// once the parent is done with the display: two programs on one module at
// once disturb each other, as on a real bus.)
TEST_F(Operations, AForksChildStartsWithAnEmptyQueueAndABusOfItsOwn) {
    LCD_Print("parent");
    ASSERT_TRUE(ShowsRow(bus, 0, "parent          "));
    const int parents = operationPackets(bus).back().client;
    int go[2], done[2];
    ASSERT_EQ(::pipe(go), 0);
    ASSERT_EQ(::pipe(done), 0);
    const StderrCapture said;
    std::thread holder([&] {
        bus.withModule(
            [](lcd::Module&) { std::this_thread::sleep_for(std::chrono::milliseconds(300)); });
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the bus is held now
    const std::string big(2000, 'P');
    LCD_Print(big.c_str());
    const pid_t child = ::fork();
    if (child == 0) {
        // Ended once the parent saw its text: a forked copy of this test's
        // threads' memory is no leak to report at an exit.
        char byte;
        if (::read(go[0], &byte, 1) == 1) {
            LCD_Print("child");
        }
        const bool seen = ::read(done[0], &byte, 1) == 1;
        ::_exit(seen ? 0 : 1);
    }
    holder.join();
    EXPECT_TRUE(eventually(
        [&] { return charactersSent(bus.packets(), parents).find(big) != std::string::npos; }));
    testing_support::leaveTheLibraryIdle();  // the parent's checks would disturb the child's
    ASSERT_EQ(::write(go[1], "g", 1), 1);
    // The child's own connection carries its text.
    std::set<int> others;
    std::string childs;
    EXPECT_TRUE(eventually([&] {
        const auto packets = bus.packets();
        others.clear();
        for (const Packet& p : packets) {
            if (p.client != parents) {
                others.insert(p.client);
            }
        }
        childs = others.size() == 1 ? charactersSent(packets, *others.begin()) : "";
        return childs.find("child") != std::string::npos;
    }));
    ASSERT_EQ(::write(done[1], "d", 1), 1);
    int status = -1;
    ASSERT_TRUE(eventually([&] { return ::waitpid(child, &status, WNOHANG) == child; }));
    for (const int fd : {go[0], go[1], done[0], done[1]}) {
        ::close(fd);
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(others.size(), 1u);
    EXPECT_NE(childs.find("child"), std::string::npos) << childs << " / " << said.text();
    EXPECT_EQ(childs.find('P'), std::string::npos) << childs;
    EXPECT_EQ(said.text().find("cannot"), std::string::npos) << said.text();
}

class AddressSetting : public LibraryTest {};

TEST_F(AddressSetting, OverridesTheCallerAndIsTheOnlyAddressWrittenTo) {
    TempDir dir;
    const std::string socket = dir.file("lcd.sock");
    VirtualBus bus{socket, 0x27};
    useLibrarySettings({{variables::kDevice, socket.c_str()}, {variables::kAddress, "0x27"}});
    {
        const StderrCapture said;
        LCD_Init(112);
        LCD_Print("x");
        EXPECT_TRUE(ShowsRow(bus, 0, "x               "));
        EXPECT_EQ(said.text(), "");  // found where it was told
    }
    const auto packets = bus.packets();
    ASSERT_FALSE(packets.empty());
    for (const auto& packet : packets) {
        EXPECT_EQ(packet.address, 0x27);
    }
}

// The bus goes away and comes back: no crash, one line, and a fresh start that
// shows what the program asked for meanwhile.
class Failures : public LibraryTest {
protected:
    void SetUp() override { useLibrarySettings({{variables::kDevice, socket.c_str()}}); }

    TempDir dir;
    std::string socket = dir.file("lcd.sock");
};

TEST_F(Failures, NoBusSaysSoOnceThenInitialisesWhenItAppears) {
    const StderrCapture said;
    LCD_Init(112);
    LCD_Print("lost");
    LCD_Cls();
    LCD_Pos(64);
    const std::string line =
        "morvane: " + socket + ": cannot open for the display at 0x38: No such file or directory\n";
    EXPECT_EQ(said.once(line), line);

    // An operation looks again only once the search interval has passed.
    VirtualBus bus{socket};
    LCD_Print("too soon");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(screen(bus), (Rows{kBlank, kBlank}));
    bus.withModule([](lcd::Module& m) { EXPECT_FALSE(m.controller().fourBit()); });
    std::this_thread::sleep_for(morvane::Display::kSearchInterval);
    LCD_Print("up");
    // What was asked for while the display was away is shown: Cls, then the
    // move to line 2 and both prints.
    EXPECT_TRUE(Shows(bus, {kBlank, "too soonup      "}));
    bus.withModule([](lcd::Module& m) { EXPECT_TRUE(m.controller().fourBit()); });
    EXPECT_EQ(said.text(), line);
}

// The display goes away and another takes its place, as when lcdsim is restarted:
// the press that finds the old one gone is carried out on the new one, not lost,
// after what the old one showed.
TEST_F(Failures, ThePressThatFindsTheDisplayGoneReachesTheOneThatCameBack) {
    auto bus = std::make_unique<VirtualBus>(socket);
    LCD_Init(112);
    LCD_Print("one");
    EXPECT_TRUE(ShowsRow(*bus, 0, "one             "));

    bus.reset();
    bus = std::make_unique<VirtualBus>(socket);  // a fresh, never initialised module
    const StderrCapture said;
    LCD_Print("two");  // must not raise SIGPIPE
    LCD_Print(" three");
    EXPECT_TRUE(ShowsRow(*bus, 0, "onetwo three    "));
    EXPECT_EQ(said.text(), "");
    bus->withModule([](lcd::Module& m) { EXPECT_TRUE(m.controller().fourBit()); });
}

// The display in use that goes away is said to have gone, not as a start-up
// that found nothing; once it answers again, that is said too.
const std::string wentAway(const std::string& road, const char* address = "0x38") {
    return "morvane: " + road + ": the display at " + address +
           " went away: it is looked for again every 3 s, and shown what it should once it "
           "answers\n";
}

const std::string answersAgain(const std::string& road, const char* address = "0x38") {
    return "morvane: " + road + ": the display at " + address + " answers again\n";
}

TEST_F(Failures, AHangUpWithNothingBackIsSaidOnceAndRetriedLater) {
    auto bus = std::make_unique<VirtualBus>(socket);
    ASSERT_TRUE(Initialised(*bus));
    bus.reset();
    const StderrCapture said;
    LCD_Print("lost");
    LCD_Print("lost again");
    const std::string line = wentAway(socket);
    EXPECT_EQ(said.once(line), line);

    bus = std::make_unique<VirtualBus>(socket);
    std::this_thread::sleep_for(morvane::Display::kSearchInterval);
    LCD_Print("back");
    EXPECT_TRUE(ShowsRow(*bus, 0, "lostlost againba"));
    EXPECT_EQ(said.once(line + answersAgain(socket)), line + answersAgain(socket));
}

// A display that reads back is found gone by the idle check, with no press;
// what stands in the way on its road (a socket nobody listens on) is said
// with it, and nothing of the other roads. Found again, it is said once.
TEST_F(Failures, TheDisplayInUseGoneIsSaidOnItsRoadOnly) {
    auto bus = std::make_unique<VirtualBus>(socket, 0x27);
    setLibrarySetting(variables::kAddress, "0x27");
    LCD_Init(112);
    LCD_Print("kept");
    ASSERT_TRUE(ShowsRow(*bus, 0, "kept            "));
    const StderrCapture said;
    bus.reset();
    // Left behind as by a killed lcdsim: the socket's file, where nothing listens.
    const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un where{};
    where.sun_family = AF_UNIX;
    std::strncpy(where.sun_path, socket.c_str(), sizeof where.sun_path - 1);
    ASSERT_EQ(::bind(stale, reinterpret_cast<const sockaddr*>(&where), sizeof where), 0);
    ::close(stale);
    // Until the socket's file is there the line may stand alone; with it, the
    // refusal follows it.
    const std::string lines = wentAway(socket, "0x27") + "morvane: " + socket +
                              ": cannot connect for the display at 0x27: Connection refused\n";
    const std::string away = said.onceHolding(lines);
    EXPECT_EQ(away.rfind(wentAway(socket, "0x27"), 0), 0u) << away;
    EXPECT_EQ(away.substr(away.size() - std::min(away.size(), lines.size())), lines) << away;

    ::unlink(socket.c_str());
    bus = std::make_unique<VirtualBus>(socket, 0x27);
    EXPECT_TRUE(ShowsRow(*bus, 0, "kept            "));  // by itself, within a few seconds
    const std::string back = said.onceHolding(answersAgain(socket, "0x27"));
    EXPECT_EQ(back, away + answersAgain(socket, "0x27"));
    LCD_Print("!");
    EXPECT_TRUE(ShowsRow(*bus, 0, "kept!           "));
    EXPECT_EQ(said.text(), back);
}

TEST_F(Failures, ADeviceThatIsNoBusIsNamed) {
    const std::string file = dir.file("plain");
    std::fclose(std::fopen(file.c_str(), "w"));
    setLibrarySetting(variables::kDevice, file.c_str());
    const StderrCapture said;
    LCD_Init(112);
    const std::string line = "morvane: " + file +
                             ": cannot reach the display at 0x38: neither an I2C adapter nor a "
                             "display socket\n";
    EXPECT_EQ(said.once(line), line);
}

class DefaultSocket : public LibraryTest {
protected:
    void SetUp() override {
        clearLibrarySettings();
        ::setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
    }

    TempDir dir;
};

TEST_F(DefaultSocket, FoundInThePrivateRuntimeDirectory) {
    VirtualBus bus{dir.file("morvane-lcd.sock")};
    LCD_Init(112);
    LCD_Print("found");
    EXPECT_TRUE(ShowsRow(bus, 0, "found           "));
}

// lcdsim closed under a running program: its socket gone, and no I2C adapter.
TEST_F(DefaultSocket, TheVirtualDisplayGoneIsNoStartUpFailure) {
    const std::string socket = dir.file("morvane-lcd.sock");
    auto bus = std::make_unique<VirtualBus>(socket);
    LCD_Init(112);
    LCD_Print("one");
    ASSERT_TRUE(ShowsRow(*bus, 0, "one             "));
    const StderrCapture said;
    bus.reset();
    LCD_Print(" two");
    EXPECT_EQ(said.once(wentAway(socket)), wentAway(socket));
    bus = std::make_unique<VirtualBus>(socket);
    EXPECT_TRUE(ShowsRow(*bus, 0, "one two         "));
    EXPECT_EQ(said.once(wentAway(socket) + answersAgain(socket)),
              wentAway(socket) + answersAgain(socket));
}

TEST_F(DefaultSocket, RefusedInADirectoryOthersCanEnter) {
    VirtualBus bus{dir.file("morvane-lcd.sock")};
    ::chmod(dir.path().c_str(), 0755);
    const StderrCapture said;
    LCD_Init(112);
    const std::string refused =
        "refusing the display at 0x38: " + dir.path().string() + ": not private to user";
    const std::string text = said.onceHolding(refused);
    EXPECT_NE(text.find(refused), std::string::npos) << text;
    bus.settle();
    EXPECT_TRUE(bus.packets().empty());
}

}  // namespace
