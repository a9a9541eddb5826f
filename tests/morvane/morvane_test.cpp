// The five operations, end to end: the real library, a local virtual bus, and
// the controller model showing what a module would.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "Morvane.h"
#include "morvane/display.h"
#include "temp_dir.h"
#include "virtual_bus.h"

namespace {

using testing_support::TempDir;
using testing_support::VirtualBus;

const lcd::Geometry k16x2{16, 2};
const std::string kBlank(16, ' ');

std::vector<std::string> screen(VirtualBus& bus) {
    bus.settle();
    std::vector<std::string> rows;
    bus.withModule([&](lcd::Module& m) { rows = m.controller().rows(k16x2); });
    return rows;
}

lcd::CursorView cursor(VirtualBus& bus) {
    bus.settle();
    lcd::CursorView view;
    bus.withModule([&](lcd::Module& m) { view = m.controller().cursor(k16x2); });
    return view;
}

class Operations : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("MORVANE_DEVICE", socket.c_str(), 1);
        ::unsetenv("MORVANE_ADDRESS");
        LCD_Init(112);
        bus.settle();
    }

    TempDir dir;
    std::string socket = dir.file("lcd.sock");
    VirtualBus bus{socket};
};

TEST_F(Operations, InitLeavesABlankScreenWithTheCursorOff) {
    EXPECT_EQ(screen(bus), (std::vector<std::string>{kBlank, kBlank}));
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
    EXPECT_EQ(screen(bus)[0], "Hello           ");

    LCD_Pos(64);
    LCD_Print("line 2");
    EXPECT_EQ(screen(bus), (std::vector<std::string>{"Hello           ", "line 2          "}));

    LCD_Pos(0);  // moves only, clears nothing
    EXPECT_EQ(screen(bus)[0], "Hello           ");
    LCD_Print("J");
    EXPECT_EQ(screen(bus)[0], "Jello           ");

    LCD_Cls();
    EXPECT_EQ(screen(bus), (std::vector<std::string>{kBlank, kBlank}));
    EXPECT_EQ(cursor(bus).row, 0);
    EXPECT_EQ(cursor(bus).column, 0);
}

TEST_F(Operations, CurseurSwitchesTheUnderlineWithoutBlink) {
    LCD_Curseur(1);
    EXPECT_TRUE(cursor(bus).underline);
    EXPECT_FALSE(cursor(bus).blink);
    LCD_Curseur(0);
    EXPECT_FALSE(cursor(bus).underline);
    bus.withModule([](lcd::Module& m) { EXPECT_TRUE(m.controller().displayOn()); });
}

TEST_F(Operations, LongTextRunsPastTheLineEndAsAModuleDoes) {
    const std::string text = "0123456789abcdefghijklmnopqrstuvwxyzABCDE";  // 41 characters
    LCD_Print(text.c_str());
    // 0x00-0x27 take 40 characters; the 41st goes on at 0x40, the start of line 2.
    EXPECT_EQ(screen(bus), (std::vector<std::string>{"0123456789abcdef", "E               "}));
}

TEST_F(Operations, BytesGoOverUntranslated) {
    LCD_Print("\xE0\x7E");
    EXPECT_EQ(screen(bus)[0], "\xE0\x7E" + std::string(14, ' '));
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
    bus.settle();
    EXPECT_EQ(received.size(), text.size());
    EXPECT_TRUE(received == text);
    // Split only where a transaction would pass the 8192-byte limit.
    const auto packets = bus.packets();
    ASSERT_GT(packets.size(), 1u);
    for (std::size_t i = 0; i + 1 < packets.size(); ++i) {
        EXPECT_EQ(packets[i].bytes.size(), 8192u);
    }
    EXPECT_LE(packets.back().bytes.size(), 8192u);
}

TEST_F(Operations, EachOperationIsOneTransaction) {
    const std::string sixteen = "0123456789abcdef";
    struct Case {
        const char* name;
        void (*call)();
    };
    for (const Case& c : std::initializer_list<Case>{
             {"LCD_Cls", [] { LCD_Cls(); }},
             {"LCD_Pos", [] { LCD_Pos(64); }},
             {"LCD_Curseur", [] { LCD_Curseur(1); }},
             {"LCD_Print", [] { LCD_Print("0123456789abcdef"); }},
         }) {
        bus.clearPackets();
        c.call();
        bus.settle();
        const auto packets = bus.packets();
        ASSERT_EQ(packets.size(), 1u) << c.name;
        EXPECT_EQ(packets[0].address, 0x38) << c.name;
    }
    // Sixteen characters: 4 port bytes each and one for RS to settle, plus the address.
    LCD_Cls();
    bus.clearPackets();
    LCD_Print(sixteen.c_str());
    bus.settle();
    EXPECT_LE(bus.packets().at(0).bytes.size() + 1, 66u);
}

TEST_F(Operations, NullTextAndEmptyTextSendNothing) {
    bus.clearPackets();
    LCD_Print(nullptr);
    LCD_Print("");
    bus.settle();
    EXPECT_TRUE(bus.packets().empty());
}

TEST(AddressSetting, OverridesTheCallerAndIsTheOnlyAddressWrittenTo) {
    TempDir dir;
    const std::string socket = dir.file("lcd.sock");
    VirtualBus bus{socket, 0x27};
    ::setenv("MORVANE_DEVICE", socket.c_str(), 1);
    ::setenv("MORVANE_ADDRESS", "0x27", 1);
    ::testing::internal::CaptureStderr();
    LCD_Init(112);
    LCD_Print("x");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");  // found where it was told
    bus.settle();
    const auto packets = bus.packets();
    ASSERT_FALSE(packets.empty());
    for (const auto& packet : packets) {
        EXPECT_EQ(packet.address, 0x27);
    }
    EXPECT_EQ(screen(bus)[0], "x               ");
    ::unsetenv("MORVANE_ADDRESS");
}

// The bus goes away and comes back: no crash, one line, and a fresh start.
class Failures : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("MORVANE_DEVICE", socket.c_str(), 1);
        ::unsetenv("MORVANE_ADDRESS");
    }

    TempDir dir;
    std::string socket = dir.file("lcd.sock");
};

TEST_F(Failures, NoBusSaysSoOnceThenInitialisesWhenItAppears) {
    ::testing::internal::CaptureStderr();
    LCD_Init(112);
    LCD_Print("lost");
    LCD_Cls();
    LCD_Pos(64);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "morvane: " + socket +
                        ": cannot open for the display at 0x38: No such file or directory\n");

    // An operation looks again only once the search interval has passed.
    VirtualBus bus{socket};
    LCD_Print("too soon");
    EXPECT_EQ(screen(bus)[0], "                ");
    std::this_thread::sleep_for(morvane::Display::kSearchInterval);
    LCD_Print("up");
    EXPECT_EQ(screen(bus)[0], "up              ");
    bus.withModule([](lcd::Module& m) { EXPECT_TRUE(m.controller().fourBit()); });
}

// The display goes away and another takes its place, as when lcdsim is restarted:
// the press that finds the old one gone is carried out on the new one, not lost.
TEST_F(Failures, ThePressThatFindsTheDisplayGoneReachesTheOneThatCameBack) {
    auto bus = std::make_unique<VirtualBus>(socket);
    LCD_Init(112);
    LCD_Print("one");
    EXPECT_EQ(screen(*bus)[0], "one             ");

    bus.reset();
    bus = std::make_unique<VirtualBus>(socket);  // a fresh, never initialised module
    ::testing::internal::CaptureStderr();
    LCD_Print("two");  // must not raise SIGPIPE
    LCD_Print(" three");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(screen(*bus)[0], "two three       ");
    bus->withModule([](lcd::Module& m) { EXPECT_TRUE(m.controller().fourBit()); });
}

TEST_F(Failures, AHangUpWithNothingBackIsSaidOnceAndRetriedLater) {
    auto bus = std::make_unique<VirtualBus>(socket);
    LCD_Init(112);
    bus.reset();
    ::testing::internal::CaptureStderr();
    LCD_Print("lost");
    LCD_Print("lost again");
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "morvane: " + socket +
                        ": cannot open for the display at 0x38: No such file or directory\n");

    bus = std::make_unique<VirtualBus>(socket);
    std::this_thread::sleep_for(morvane::Display::kSearchInterval);
    LCD_Print("back");
    EXPECT_EQ(screen(*bus)[0], "back            ");
}

TEST_F(Failures, ADeviceThatIsNoBusIsNamed) {
    const std::string file = dir.file("plain");
    std::fclose(std::fopen(file.c_str(), "w"));
    ::setenv("MORVANE_DEVICE", file.c_str(), 1);
    ::testing::internal::CaptureStderr();
    LCD_Init(112);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "morvane: " + file +
                  ": cannot reach the display at 0x38: neither an I2C adapter nor a display "
                  "socket\n");
}

class DefaultSocket : public ::testing::Test {
protected:
    void SetUp() override {
        ::unsetenv("MORVANE_DEVICE");
        ::unsetenv("MORVANE_ADDRESS");
        ::setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
    }

    TempDir dir;
};

TEST_F(DefaultSocket, FoundInThePrivateRuntimeDirectory) {
    VirtualBus bus{dir.file("morvane-lcd.sock")};
    LCD_Init(112);
    LCD_Print("found");
    EXPECT_EQ(screen(bus)[0], "found           ");
}

TEST_F(DefaultSocket, RefusedInADirectoryOthersCanEnter) {
    VirtualBus bus{dir.file("morvane-lcd.sock")};
    ::chmod(dir.path().c_str(), 0755);
    ::testing::internal::CaptureStderr();
    LCD_Init(112);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(
        said.find("refusing the display at 0x38: " + dir.path().string() + ": not private to user"),
        std::string::npos)
        << said;
    bus.settle();
    EXPECT_TRUE(bus.packets().empty());
}

}  // namespace
