// The library through the USB-I2C bridges' models: the five operations,
// discovery among bridges and the lines that name them, the choice
// MORVANE_DEVICE makes, a bridge its kernel driver holds, a stuck bus, a bridge
// unplugged in the middle of a print and plugged in again, and the heal.
#include <gtest/gtest.h>

#include <thread>

#include "bridge_models.h"
#include "morvane/buses/hid/hid_bus.h"
#include "morvane/display/display.h"
#include "morvane/finding/discovery.h"
#include "morvane/messages/messages.h"
#include "stderr_capture.h"

namespace {

using morvane::PluggedBridge;
using testing_support::BridgeModel;

// One bridge plugged in, its bus behind it: the module, and a sensor at 0x50.
struct Plugged {
    Plugged(const morvane::BridgeKind& kind, std::string serial, std::uint8_t module)
        : receiver(module, {0x50}), model(testing_support::makeBridgeModel(kind, receiver)) {
        bridge.kind = &kind;
        bridge.serial = std::move(serial);
        bridge.path = "/dev/hidraw-model";
    }
    // Unplugged and plugged in again: a bridge that starts afresh.
    void replug() { model = testing_support::makeBridgeModel(*bridge.kind, receiver); }

    lcd::PacketReceiver receiver;
    std::shared_ptr<BridgeModel> model;
    PluggedBridge bridge;
    bool in = true;  // unplugged, too, when its model is
    int opened = 0;
};

// A machine with these bridges and no other bus.
struct Machine {
    std::vector<std::unique_ptr<Plugged>> bridges;

    Plugged& plug(const morvane::BridgeKind& kind, std::string serial, std::uint8_t module = 0x38) {
        bridges.push_back(std::make_unique<Plugged>(kind, std::move(serial), module));
        return *bridges.back();
    }

    morvane::System system() {
        morvane::System system;
        system.adapters = [] { return std::vector<morvane::Adapter>{}; };
        const auto nothing = [](const std::string& device, std::uint8_t address) {
            return morvane::OpenResult{
                nullptr, morvane::systemError(device, morvane::Step::open, address, ENOENT)};
        };
        system.openDevice = nothing;
        system.openDefaultSocket = nothing;
        system.bridges = [this] {
            std::vector<PluggedBridge> in;
            for (const auto& p : bridges) {
                if (p->in && !p->model->unplugged()) {
                    in.push_back(p->bridge);
                }
            }
            return in;
        };
        system.openBridge = [this](const PluggedBridge& bridge,
                                   const std::vector<PluggedBridge>& all, std::uint8_t address) {
            for (const auto& p : bridges) {
                if (p->in && p->bridge.kind == bridge.kind && p->bridge.serial == bridge.serial) {
                    ++p->opened;
                    const std::string device = morvane::bridgeDevice(bridge, all);
                    return morvane::HidBus::open(
                        *bridge.kind, std::make_unique<testing_support::ModelReports>(p->model),
                        {device, std::string(bridge.kind->name), device, nullptr, nullptr},
                        address);
                }
            }
            return morvane::OpenResult{};
        };
        return system;
    }
};

morvane::Settings settingsFor(std::string device = {}) {
    morvane::Settings settings;
    settings.defaultDevice = device.empty();
    settings.device = device.empty() ? "/nonexistent/lcd.sock" : device;
    settings.address = 0x38;
    return settings;
}

std::vector<std::string> glass(const lcd::PacketReceiver& receiver) {
    return receiver.controller().rows({16, 2});
}

class BridgeDisplay : public ::testing::TestWithParam<morvane::BridgeKind> {};

TEST_P(BridgeDisplay, TheFiveOperations) {
    Machine machine;
    Plugged& plugged = machine.plug(GetParam(), "0042");
    const morvane::System system = machine.system();
    morvane::Display display([&](const morvane::Settings& s) { return findDisplay(s, system); });
    testing_support::StderrCapture said;
    display.init(settingsFor());
    display.print("Hello");
    display.clear();
    display.print("Bonjour");
    display.moveTo(64);
    display.print("bridge");
    display.cursor(true);
    EXPECT_EQ(glass(plugged.receiver),
              (std::vector<std::string>{"Bonjour         ", "bridge          "}));
    const lcd::CursorView cursor = plugged.receiver.controller().cursor({16, 2});
    EXPECT_TRUE(cursor.underline);
    EXPECT_EQ(cursor.row, 1);
    EXPECT_EQ(cursor.column, 6);
    EXPECT_EQ(plugged.model->clockKhz(), 100u);
    EXPECT_EQ(said.text(), "");  // found where it was asked for, on the common board
}

TEST_P(BridgeDisplay, UnpluggedInTheMiddleOfAPrintAndBack) {
    Machine machine;
    Plugged& plugged = machine.plug(GetParam(), "0042");
    const morvane::System system = machine.system();
    morvane::Display display([&](const morvane::Settings& s) { return findDisplay(s, system); });
    testing_support::StderrCapture said;
    display.init(settingsFor());
    display.print("Before");
    // A print of several reports, the bridge pulled out after its first.
    plugged.model->unplugAfter(3);
    const auto start = std::chrono::steady_clock::now();
    display.print(" during a print of many reports");
    display.print(" after");  // nothing to reach: returns at once
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_TRUE(plugged.model->unplugged());

    plugged.replug();
    std::this_thread::sleep_for(morvane::Display::kSearchInterval);
    display.idle();
    const auto shown = plugged.receiver.controller().rows({40, 2});
    EXPECT_EQ(shown[0], "Before during a print of many reports af");
    EXPECT_EQ(shown[1], "ter" + std::string(37, ' '));
    EXPECT_EQ(plugged.opened, 2);
    const std::string lines = said.text();
    // Lost on its road, and found again there: no start-up failure's line.
    const std::string device = "hid:" + std::string(GetParam().word) + ":0042 (" +
                               std::string(GetParam().name) + "): the display at 0x38 ";
    EXPECT_NE(lines.find(device + "went away"), std::string::npos) << lines;
    EXPECT_NE(lines.find(device + "answers again"), std::string::npos) << lines;
}

TEST_P(BridgeDisplay, TheHealShowsAgainWhatAPowerCutTook) {
    Machine machine;
    Plugged& plugged = machine.plug(GetParam(), "0042");
    const morvane::System system = machine.system();
    morvane::Display display([&](const morvane::Settings& s) { return findDisplay(s, system); });
    testing_support::StderrCapture said;
    display.init(settingsFor());
    display.print("Kept");
    plugged.receiver.powerCycle();
    ASSERT_TRUE(display.idleWorkAt());
    std::this_thread::sleep_until(*display.idleWorkAt());
    display.idle();
    EXPECT_EQ(glass(plugged.receiver)[0], "Kept            ");
    EXPECT_NE(said.text().find("had lost what it showed (power cut or glitch?): shown again"),
              std::string::npos);
}

TEST_P(BridgeDisplay, AHeldSclIsSaidAsAStuckBus) {
    Machine machine;
    Plugged& plugged = machine.plug(GetParam(), "0042");
    plugged.model->holdScl();
    const morvane::System system = machine.system();
    const morvane::SearchResult found = findDisplay(settingsFor(), system);
    EXPECT_FALSE(found.bus);
    EXPECT_EQ(morvane::messages::search(found),
              (std::vector<std::string>{
                  "hid:" + std::string(GetParam().word) + ":0042 (" + std::string(GetParam().name) +
                  "): the bus does not answer in time (SDA or SCL held low? check the wiring, "
                  "the pull-ups and the module's power)"}));
}

INSTANTIATE_TEST_SUITE_P(Kinds, BridgeDisplay,
                         ::testing::ValuesIn(morvane::bridgeKinds().begin(),
                                             morvane::bridgeKinds().end()),
                         [](const auto& info) { return std::string(info.param.name); });

const morvane::BridgeKind& kind(std::string_view word) {
    return *morvane::bridgeKindNamed(word);
}

// Every bridge is an adapter of the search: the display found on the second,
// elsewhere than asked, is named by the bridge's kind and serial.
TEST(BridgeDiscovery, GoesThroughEveryBridgeAndNamesTheOneFound) {
    Machine machine;
    // The MCP2221's bus has its sensor only: its module is where nothing looks.
    machine.plug(kind("mcp2221"), "M1", 0x7A);
    machine.plug(kind("cp2112"), "C0FFEE", 0x27);
    const morvane::System system = machine.system();
    const morvane::SearchResult found = findDisplay(settingsFor(), system);
    ASSERT_TRUE(found.bus);
    EXPECT_EQ(found.bus->device(), "hid:cp2112:C0FFEE");
    EXPECT_EQ(found.address, 0x27);
    EXPECT_EQ(found.lookedAt, (std::vector<std::string>{"hid:mcp2221:M1", "hid:cp2112:C0FFEE"}));
    EXPECT_EQ(morvane::messages::search(found),
              (std::vector<std::string>{"hid:cp2112:C0FFEE (CP2112): nothing answers at 0x38; the "
                                        "display answers at 0x27 (set MORVANE_ADDRESS=0x27 to "
                                        "choose it)"}));
}

TEST(BridgeDiscovery, ANamedBridgeThatIsNotPluggedInIsSaid) {
    Machine machine;
    machine.plug(kind("mcp2221"), "M1");
    const morvane::SearchResult found = findDisplay(settingsFor("hid:ft260"), machine.system());
    EXPECT_FALSE(found.bus);
    EXPECT_EQ(morvane::messages::search(found),
              (std::vector<std::string>{
                  "hid:ft260: cannot open for the display at 0x38: no such USB-I2C bridge is "
                  "plugged in (hid:mcp2221, hid:cp2112 or hid:ft260, then :SERIAL or :N)"}));
    EXPECT_EQ(machine.bridges[0]->opened, 0);
}

// Linux: a bridge its kernel driver holds is never opened through hidraw, and
// one line says which road each bridge is driven by.
TEST(BridgeDiscovery, ABridgeTheKernelHoldsIsLeftToItsAdapter) {
    Machine machine;
    Plugged& held = machine.plug(kind("cp2112"), "K1");
    held.bridge.heldByKernel = true;
    held.bridge.adapter = "/dev/i2c-7";
    held.bridge.road = "hidraw";
    Plugged& unbound = machine.plug(kind("mcp2221"), "M1", 0x27);
    unbound.bridge.road = "hidraw";
    Plugged& noI2cDev = machine.plug(kind("ft260"), "F1");
    noI2cDev.bridge.heldByKernel = true;
    noI2cDev.bridge.road = "hidraw";
    const morvane::SearchResult found = findDisplay(settingsFor(), machine.system());
    EXPECT_EQ(held.opened + noI2cDev.opened, 0);
    ASSERT_TRUE(found.bus);
    EXPECT_EQ(found.bus->device(), "hid:mcp2221:M1");
    const std::vector<std::string> lines = morvane::messages::search(found);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0],
              "hid:cp2112:K1 (CP2112 on /dev/hidraw-model): held by the kernel's driver "
              "(hid-cp2112): driven as its i2c-dev adapter /dev/i2c-7, never through hidraw");
    EXPECT_EQ(lines[1],
              "hid:mcp2221:M1 (MCP2221 on /dev/hidraw-model): driven through hidraw, as no "
              "i2c-dev adapter stands for it");
    EXPECT_EQ(lines[2],
              "hid:ft260:F1 (FT260 on /dev/hidraw-model): held by the kernel's driver "
              "(hid-ft260), and no i2c-dev adapter stands for it: load i2c-dev (sudo modprobe "
              "i2c-dev) to reach it, never through hidraw");

    // Named, it is refused, with the adapter to name instead.
    const morvane::SearchResult named = findDisplay(settingsFor("hid:cp2112"), machine.system());
    EXPECT_FALSE(named.bus);
    EXPECT_EQ(held.opened, 0);
    EXPECT_EQ(morvane::messages::search(named).back(),
              "hid:cp2112:K1 (CP2112 on /dev/hidraw-model): refusing the display at 0x38: the "
              "kernel's driver (hid-cp2112) holds it: set MORVANE_DEVICE=/dev/i2c-7, its i2c-dev "
              "adapter");
}

// Which bridge MORVANE_DEVICE names among those plugged in, and what names each.
TEST(BridgeChoice, ByKindSerialOrPlace) {
    const auto bridge = [](std::string_view word, std::string serial, std::string path) {
        PluggedBridge b;
        b.kind = &kind(word);
        b.serial = std::move(serial);
        b.path = std::move(path);
        return b;
    };
    const std::vector<PluggedBridge> all = {
        bridge("mcp2221", "X1", "/dev/hidraw0"), bridge("cp2112", "", "/dev/hidraw1"),
        bridge("cp2112", "", "/dev/hidraw2"),    bridge("ft260", "S", "/dev/hidraw3"),
        bridge("ft260", "S", "/dev/hidraw4"),    bridge("ft260", "T", "/dev/hidraw5"),
    };
    const std::vector<std::string> names = {"hid:mcp2221:X1", "hid:cp2112:1", "hid:cp2112:2",
                                            "hid:ft260:1",    "hid:ft260:2",  "hid:ft260:T"};
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(morvane::bridgeDevice(all[i], all), names[i]);
    }
    struct Case {
        const char* device;
        int chosen;  // index in all; -1 none
    };
    for (const Case& c :
         {Case{"hid:mcp2221", 0}, Case{"hid:mcp2221:X1", 0}, Case{"hid:mcp2221:X2", -1},
          Case{"hid:cp2112", 1}, Case{"hid:cp2112:2", 2}, Case{"hid:cp2112:3", -1},
          Case{"hid:ft260:S", 3}, Case{"hid:ft260:2", 4}, Case{"hid:ft260:T", 5},
          Case{"hid:ft260:3", 5}, Case{"/dev/hidraw4", 4}, Case{"/dev/hidraw9", -1},
          Case{"hid:ch341", -1}}) {
        const auto choice = morvane::parseBridgeChoice(c.device);
        ASSERT_TRUE(choice) << c.device;
        const PluggedBridge* chosen = morvane::chosenBridge(*choice, all);
        EXPECT_EQ(chosen ? chosen - all.data() : -1, c.chosen) << c.device;
    }
    for (const char* other : {"/dev/i2c-1", "/run/user/1000/lcdsim/lcd.sock", "/dev/hidraw"}) {
        EXPECT_FALSE(morvane::parseBridgeChoice(other)) << other;
    }
}

}  // namespace
