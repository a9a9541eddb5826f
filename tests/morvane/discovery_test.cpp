// Finding the display on a machine laid out by the test: adapters with names,
// devices answering at addresses, and a check that nothing is ever written
// anywhere but at the address chosen.
#include "morvane/finding/discovery.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <thread>

#include "morvane/display/display.h"
#include "morvane/messages/messages.h"
#include "temp_dir.h"

namespace {

struct Traffic {
    explicit Traffic(std::set<std::uint8_t> at, std::set<std::uint8_t> others = {})
        : answering(std::move(at)), sensors(std::move(others)) {
        answering.insert(sensors.begin(), sensors.end());
    }
    std::set<std::uint8_t> answering;
    std::set<std::uint8_t> sensors;                // answering, but no backpack: every read 0xFF
    std::map<std::uint8_t, std::uint8_t> latches;  // a PCF8574's, 0xFF at power-on
    // Sensors with eight registers: a pointer from 0x08 on is not acknowledged.
    std::set<std::uint8_t> eightRegisters;
    // Every transfer fails so, when set (a stuck bus, a refusal).
    std::optional<std::pair<morvane::Cause, int>> failure;
    std::chrono::milliseconds delay{};  // each transfer takes this long
    int probes = 0;
    std::set<std::uint8_t> writtenTo;
    bool opened = false;
};

class FakeBus final : public morvane::Bus {
public:
    FakeBus(std::string device, std::shared_ptr<Traffic> traffic, std::string name = {})
        : Bus(std::move(device), std::move(name)), traffic_(std::move(traffic)) {}

    morvane::BusResult write(std::uint8_t address, std::span<const std::uint8_t> bytes) override {
        traffic_->writtenTo.insert(address);
        if (!bytes.empty()) {
            traffic_->latches[address] = bytes.back();
        }
        if (traffic_->eightRegisters.count(address) && !bytes.empty() && bytes[0] >= 8) {
            return {morvane::BusStatus::noAnswer,
                    morvane::systemError(device(), morvane::Step::write, address, ENXIO)};
        }
        return status(address);
    }
    morvane::BusResult read(std::uint8_t address, std::span<std::uint8_t> into) override {
        ++traffic_->probes;
        const bool latched = !traffic_->sensors.count(address) && traffic_->latches.count(address);
        std::fill(into.begin(), into.end(), latched ? traffic_->latches[address] : 0xFF);
        return status(address);
    }

private:
    morvane::BusResult status(std::uint8_t address) {
        std::this_thread::sleep_for(traffic_->delay);
        if (traffic_->failure) {
            morvane::BusResult failed{morvane::BusStatus::failed,
                                      morvane::systemError(device(), morvane::Step::read, address,
                                                           traffic_->failure->second)};
            failed.error.cause = traffic_->failure->first;
            failed.error.adapterName = "bcm2835 (i2c@7e804000)";
            return failed;
        }
        if (traffic_->answering.count(address)) {
            return {};
        }
        return {morvane::BusStatus::noAnswer,
                morvane::systemError(device(), morvane::Step::read, address, ENXIO)};
    }
    std::shared_ptr<Traffic> traffic_;
};

struct Machine {
    std::vector<morvane::Adapter> adapters;
    std::map<std::string, std::shared_ptr<Traffic>> buses;  // by device; the socket too
    bool socketAnswers = false;
    std::set<std::string> refused;  // opening these fails with EACCES
    bool named = false;             // the buses carry their adapters' names, as real ones do

    void add(const std::string& device, const std::string& name, std::set<std::uint8_t> at,
             std::set<std::uint8_t> sensors = {}) {
        adapters.push_back({device, name});
        buses[device] = std::make_shared<Traffic>(std::move(at), std::move(sensors));
    }

    morvane::System system() {
        morvane::System system;
        system.adapters = [this] { return adapters; };
        system.openDevice = [this](const std::string& device, std::uint8_t address) {
            if (refused.count(device)) {
                return morvane::OpenResult{
                    nullptr, morvane::systemError(device, morvane::Step::open, address, EACCES)};
            }
            buses[device]->opened = true;
            std::string name;
            for (const morvane::Adapter& adapter : adapters) {
                if (named && adapter.device == device) {
                    name = adapter.name;
                }
            }
            return morvane::OpenResult{std::make_unique<FakeBus>(device, buses[device], name), {}};
        };
        system.openDefaultSocket = [this](const std::string& path, std::uint8_t address) {
            if (!socketAnswers) {
                return morvane::OpenResult{
                    nullptr, morvane::systemError(path, morvane::Step::connect, address, ENOENT)};
            }
            return morvane::OpenResult{std::make_unique<FakeBus>(path, buses[path]), {}};
        };
        return system;
    }
};

morvane::Settings lookingFor(std::uint8_t address = 0x38, bool set = false) {
    morvane::Settings settings;
    settings.device = "/run/user/1000/morvane-lcd.sock";
    settings.defaultDevice = true;
    settings.address = address;
    settings.addressSet = set;
    return settings;
}

struct Case {
    const char* name;
    std::function<void(Machine&)> layout;
    morvane::Settings settings;
    std::string chosenDevice;  // empty: none chosen
    std::uint8_t chosenAddress;
    std::string said;  // the note, or the error when none is chosen
    // Written to besides the chosen address: a device answering where the display
    // was asked for, checked and found no backpack.
    std::set<std::uint8_t> checked = {};
    std::optional<std::vector<std::string>> lines = {};  // all that is said, when the row says it
    std::map<std::string, int> probes = {};              // reads on each adapter while looking
    std::set<std::string> neverOpened = {};
    // Many adapters, each slow: the looking stops when its time is spent, and
    // the last line says so (said is found within it).
    bool bounded = false;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

const char* const kPi = "bcm2835 (i2c@7e804000)";
const char* const kNothingOnI2c1 =
    "/dev/i2c-1: nothing answers at 0x38, nor anywhere in 0x20-0x27 or 0x38-0x3f: check the "
    "module's wiring and power";
const char* const kNothingOnI2c2 =
    "/dev/i2c-2: nothing answers at 0x38, nor anywhere in 0x20-0x27 or 0x38-0x3f: check the "
    "module's wiring and power";
const char* const kStuckI2c1 =
    "/dev/i2c-1 (bcm2835 (i2c@7e804000)): the bus does not answer in time (SDA or SCL held low? "
    "check the wiring, the pull-ups and the module's power)";
const char* const kRefusedI2c3 =
    "/dev/i2c-3: cannot open for the display at 0x38: Permission denied (join the i2c group: sudo "
    "adduser $USER i2c, then log in again)";

class Discovery : public ::testing::TestWithParam<Case> {};

TEST_P(Discovery, ChoosesOneDisplayOrNamesWhatItFound) {
    const Case& c = GetParam();
    Machine machine;
    c.layout(machine);
    const morvane::System system = machine.system();

    const auto start = std::chrono::steady_clock::now();
    morvane::SearchResult found = morvane::findDisplay(c.settings, system);
    const auto took = std::chrono::steady_clock::now() - start;
    const std::vector<std::string> lines = morvane::messages::search(found);
    const std::string said = lines.empty() ? "" : lines.back();
    if (c.bounded) {
        EXPECT_LT(took, 3 * morvane::kSearchTime);  // unbounded, it takes 3.2 s
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
    } else {
        EXPECT_EQ(said, c.said);
    }
    if (c.lines) {
        EXPECT_EQ(lines, *c.lines);
    }
    EXPECT_EQ(found.bus ? found.bus->device() : "", c.chosenDevice);
    if (found.bus) {
        EXPECT_EQ(found.address, c.chosenAddress);
    }
    for (const auto& [device, probes] : c.probes) {
        EXPECT_EQ(machine.buses[device]->probes, probes) << device;
    }
    for (const std::string& device : c.neverOpened) {
        EXPECT_FALSE(machine.buses[device]->opened) << device;
    }
    // Looking writes nothing; then the display is driven at its address alone.
    morvane::Display display(
        [&](const morvane::Settings& s) { return morvane::findDisplay(s, system); });
    ::testing::internal::CaptureStderr();
    display.init(c.settings);
    display.print("x");
    ::testing::internal::GetCapturedStderr();
    for (const auto& [device, traffic] : machine.buses) {
        std::set<std::uint8_t> expected = device == c.chosenDevice
                                              ? std::set<std::uint8_t>{c.chosenAddress}
                                              : std::set<std::uint8_t>{};
        for (const std::uint8_t address : c.checked) {
            if (traffic->sensors.count(address)) {
                expected.insert(address);
            }
        }
        EXPECT_EQ(traffic->writtenTo, expected) << device;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Machines, Discovery,
    ::testing::Values(
        Case{"at_the_address_asked_for", [](Machine& m) { m.add("/dev/i2c-1", kPi, {0x38}); },
             lookingFor(), "/dev/i2c-1", 0x38, ""},
        Case{"elsewhere_in_the_ranges", [](Machine& m) { m.add("/dev/i2c-1", kPi, {0x27}); },
             lookingFor(), "/dev/i2c-1", 0x27,
             "/dev/i2c-1: nothing answers at 0x38; the display answers at 0x27 (set "
             "MORVANE_ADDRESS=0x27 to choose it)"},
        Case{"two_answer",
             [](Machine& m) {
                 m.add("/dev/i2c-1", kPi, {0x20, 0x27});
             },
             lookingFor(), "", 0,
             "/dev/i2c-1: nothing answers at 0x38; 0x20, 0x27 answer: set MORVANE_ADDRESS to "
             "one of them"},
        Case{"none_answers", [](Machine& m) { m.add("/dev/i2c-1", kPi, {0x50}); }, lookingFor(), "",
             0,
             "/dev/i2c-1: nothing answers at 0x38, nor anywhere in 0x20-0x27 or 0x38-0x3f: check "
             "the module's wiring and power"},
        Case{"on_the_second_adapter",
             [](Machine& m) {
                 m.add("/dev/i2c-1", kPi, {});
                 m.add("/dev/i2c-3", "CP2112 SMBus Bridge on hidraw0", {0x3F});
             },
             lookingFor(), "/dev/i2c-3", 0x3F,
             "/dev/i2c-3: nothing answers at 0x38; the display answers at 0x3f (set "
             "MORVANE_ADDRESS=0x3f to choose it)"},
        Case{"one_on_each_adapter",
             [](Machine& m) {
                 m.add("/dev/i2c-1", kPi, {0x20});
                 m.add("/dev/i2c-3", "", {0x27});
             },
             lookingFor(), "", 0,
             "nothing answers at 0x38; /dev/i2c-1 at 0x20, /dev/i2c-3 at 0x27 answer: set "
             "MORVANE_DEVICE and MORVANE_ADDRESS to one of them"},
        Case{"address_set_never_switches", [](Machine& m) { m.add("/dev/i2c-1", kPi, {0x3F}); },
             lookingFor(0x27, true), "", 0,
             "/dev/i2c-1: nothing answers at 0x27 (MORVANE_ADDRESS); 0x3f answers"},
        Case{"the_computers_own_adapters_are_left_alone",
             [](Machine& m) {
                 m.add("/dev/i2c-0", "SMBus I801 adapter at efa0", {0x38});
                 m.add("/dev/i2c-2", "i915 gmbus dpb", {0x38});
                 m.add("/dev/i2c-5", "AUX B/DDI B/PHY B", {0x38});
                 m.add("/dev/i2c-7", "i2c-ch341-usb", {0x38});
             },
             lookingFor(), "/dev/i2c-7", 0x38, ""},
        Case{"the_virtual_display_first",
             [](Machine& m) {
                 m.add("/dev/i2c-1", kPi, {0x38});
                 m.buses["/run/user/1000/morvane-lcd.sock"] =
                     std::make_shared<Traffic>(std::set<std::uint8_t>{0x38});
                 m.socketAnswers = true;
             },
             lookingFor(), "/run/user/1000/morvane-lcd.sock", 0x38, ""},
        Case{"nothing_at_all", [](Machine&) {}, lookingFor(), "", 0,
             "no display found: no virtual display answers on /run/user/1000/morvane-lcd.sock "
             "(start lcdsim), and there is no I2C adapter (load i2c-dev: sudo modprobe i2c-dev; "
             "on a Raspberry Pi, enable I2C in raspi-config), nor a USB-I2C bridge (MCP2221, "
             "CP2112 or FT260)"},
        Case{"only_the_computers_own",
             [](Machine& m) { m.add("/dev/i2c-0", "SMBus PIIX4 adapter port 0 at 0b00", {}); },
             lookingFor(), "", 0,
             "no display found: no virtual display answers, and the only I2C adapters are the "
             "computer's own, never probed unless MORVANE_DEVICE names one: /dev/i2c-0 (SMBus "
             "PIIX4 adapter port 0 at 0b00)"},
        // A monitor on a graphics card's link answers where backpacks come (0x3a is
        // its HDCP port), beside the PC's own SMBus host: neither is touched.
        Case{"a_monitors_link_is_left_alone",
             [](Machine& m) {
                 m.add("/dev/i2c-0", "SMBus I801 adapter at efa0", {0x38});
                 m.add("/dev/i2c-5", "nvkm-0000:01:00.0-bus-0005", {0x30, 0x37, 0x3a, 0x50});
                 m.add("/dev/i2c-6", "NVIDIA i2c adapter 3 at 1:00.0", {0x3a});
             },
             lookingFor(), "", 0,
             "no display found: no virtual display answers, and the only I2C adapters are the "
             "computer's own, never probed unless MORVANE_DEVICE names one: /dev/i2c-0 (SMBus "
             "I801 adapter at efa0), /dev/i2c-5 (nvkm-0000:01:00.0-bus-0005), /dev/i2c-6 (NVIDIA "
             "i2c adapter 3 at 1:00.0)"},
        // Anything may answer at the address asked for: only a backpack is used.
        Case{"a_sensor_where_the_display_was_asked_for",
             [](Machine& m) { m.add("/dev/i2c-1", kPi, {0x27}, {0x38}); },
             lookingFor(),
             "/dev/i2c-1",
             0x27,
             "/dev/i2c-1: no backpack answers at 0x38; the display answers at 0x27 (set "
             "MORVANE_ADDRESS=0x27 to choose it)",
             {0x38}},
        Case{"a_sensor_alone",
             [](Machine& m) { m.add("/dev/i2c-1", kPi, {}, {0x38}); },
             lookingFor(),
             "",
             0,
             "/dev/i2c-1: no backpack answers at 0x38, nor anywhere in 0x20-0x27 or 0x38-0x3f: "
             "check the module's wiring and power",
             {0x38}},
        Case{"a_sensor_in_the_ranges",
             [](Machine& m) { m.add("/dev/i2c-1", kPi, {}, {0x3c}); },
             lookingFor(),
             "",
             0,
             "/dev/i2c-1: nothing answers at 0x38, and no display answers in 0x20-0x27 or "
             "0x38-0x3f beside what is left alone: check the module's wiring and power",
             {0x3c}},
        // A chip that refuses a pointer while it is told apart is left alone; the
        // search goes on to the display.
        Case{"a_chip_refusing_a_pointer_where_the_display_was_asked_for",
             [](Machine& m) {
                 m.add("/dev/i2c-1", kPi, {0x27}, {0x38});
                 m.buses["/dev/i2c-1"]->eightRegisters = {0x38};
             },
             lookingFor(),
             "/dev/i2c-1",
             0x27,
             "/dev/i2c-1: no backpack answers at 0x38; the display answers at 0x27 (set "
             "MORVANE_ADDRESS=0x27 to choose it)",
             {0x38},
             std::vector<std::string>{
                 "/dev/i2c-1: the device at 0x38 is neither a PCF8574, an MCP23008, an "
                 "MCP23017 nor a PCF8575: it is left alone",
                 "/dev/i2c-1: no backpack answers at 0x38; the display answers at 0x27 (set "
                 "MORVANE_ADDRESS=0x27 to choose it)"}},
        Case{"the_backpack_on_another_adapter_than_the_sensor",
             [](Machine& m) {
                 m.add("/dev/i2c-1", kPi, {}, {0x38});
                 m.add("/dev/i2c-3", "CP2112 SMBus Bridge on hidraw0", {0x38});
             },
             lookingFor(),
             "/dev/i2c-3",
             0x38,
             "/dev/i2c-1: the device at 0x38 is neither a PCF8574, an MCP23008, an MCP23017 nor a PCF8575: it "
             "is left "
             "alone",
             {0x38}},
        // What sysfs says an adapter hangs from counts whatever its name.
        Case{"told_by_its_parent",
             [](Machine& m) {
                 m.add("/dev/i2c-2", "some link", {0x3a});
                 m.adapters.back().computersOwn = true;
                 m.add("/dev/i2c-7", "i2c-ch341-usb", {0x27});
             },
             lookingFor(), "/dev/i2c-7", 0x27,
             "/dev/i2c-7: nothing answers at 0x38; the display answers at 0x27 (set "
             "MORVANE_ADDRESS=0x27 to choose it)"},
        Case{"looks_at_most_sixteen_times_where_nothing_answers",
             [](Machine& m) { m.add("/dev/i2c-1", kPi, {}); },
             lookingFor(),
             "",
             0,
             kNothingOnI2c1,
             {},
             std::nullopt,
             {{"/dev/i2c-1", 16}}},
        // A stuck bus costs one failure, is named with its kernel name, and the
        // search goes on to the adapter beside it.
        Case{"a_stuck_adapter_is_dropped_at_its_first_timeout_and_named",
             [](Machine& m) {
                 m.add("/dev/i2c-1", kPi, {0x27});
                 m.buses["/dev/i2c-1"]->failure = {morvane::Cause::stuck, ETIMEDOUT};
                 m.add("/dev/i2c-3", "CP2112 SMBus Bridge on hidraw0", {});
             },
             lookingFor(),
             "",
             0,
             "/dev/i2c-3: nothing answers at 0x38, nor anywhere in 0x20-0x27 or 0x38-0x3f: check "
             "the module's wiring and power",
             {},
             std::vector<std::string>{kStuckI2c1,
                                      "/dev/i2c-3: nothing answers at 0x38, nor anywhere in "
                                      "0x20-0x27 or 0x38-0x3f: check the module's wiring and "
                                      "power"},
             {{"/dev/i2c-1", 1}}},
        // Said even when the display is found elsewhere: it is a fault of the hardware.
        Case{"a_stuck_adapter_is_said_when_the_display_is_found_elsewhere",
             [](Machine& m) {
                 m.add("/dev/i2c-1", kPi, {0x27});
                 m.buses["/dev/i2c-1"]->failure = {morvane::Cause::stuck, ETIMEDOUT};
                 m.add("/dev/i2c-3", "CP2112 SMBus Bridge on hidraw0", {});
                 m.add("/dev/i2c-4", "i2c-ch341-usb", {0x38});
             },
             lookingFor(),
             "/dev/i2c-4",
             0x38,
             kStuckI2c1,
             {},
             std::vector<std::string>{kStuckI2c1}},
        // Any failure but a missing acknowledge ends the looking on that adapter.
        Case{"any_other_failure_drops_the_adapter_at_once",
             [](Machine& m) {
                 m.add("/dev/i2c-1", kPi, {});
                 m.buses["/dev/i2c-1"]->failure = {morvane::Cause::system, EOPNOTSUPP};
                 m.add("/dev/i2c-2", kPi, {});
             },
             lookingFor(),
             "",
             0,
             kNothingOnI2c2,
             {},
             std::vector<std::string>{"/dev/i2c-1 (bcm2835 (i2c@7e804000)): cannot read from the "
                                      "display at 0x38: Operation not supported",
                                      kNothingOnI2c2},
             {{"/dev/i2c-1", 1}, {"/dev/i2c-2", 16}}},
        // An empty adapter the user may use beside the backpack's, which they may
        // not: the refusal is said, with what to do.
        Case{"an_adapter_that_may_not_be_opened_is_said_beside_an_empty_one",
             [](Machine& m) {
                 m.add("/dev/i2c-1", kPi, {});
                 m.add("/dev/i2c-3", "CP2112 SMBus Bridge on hidraw0", {0x27});
                 m.refused = {"/dev/i2c-3"};
             },
             lookingFor(),
             "",
             0,
             kRefusedI2c3,
             {},
             std::vector<std::string>{kNothingOnI2c1, kRefusedI2c3}},
        // With several adapters plugged in, each is named as the kernel names it.
        Case{"adapters_are_named_with_their_kernel_names",
             [](Machine& m) {
                 m.named = true;
                 m.add("/dev/i2c-1", kPi, {});
                 m.add("/dev/i2c-4", "CP2112 SMBus Bridge on hidraw0", {0x27});
             },
             lookingFor(),
             "/dev/i2c-4",
             0x27,
             "/dev/i2c-4 (CP2112 SMBus Bridge on hidraw0): nothing answers at 0x38; the display "
             "answers at 0x27 (set MORVANE_ADDRESS=0x27 to choose it)",
             {},
             std::vector<std::string>{"/dev/i2c-4 (CP2112 SMBus Bridge on hidraw0): nothing "
                                      "answers at 0x38; the display answers at 0x27 (set "
                                      "MORVANE_ADDRESS=0x27 to choose it)"}},
        Case{"adapters_are_named_with_their_kernel_names_when_two_answer",
             [](Machine& m) {
                 m.named = true;
                 m.add("/dev/i2c-1", kPi, {});
                 m.add("/dev/i2c-4", "CP2112 SMBus Bridge on hidraw0", {0x27});
                 m.add("/dev/i2c-5", "i2c-ch341-usb", {0x20});
             },
             lookingFor(),
             "",
             0,
             "nothing answers at 0x38; /dev/i2c-4 (CP2112 SMBus Bridge on hidraw0) at 0x27, "
             "/dev/i2c-5 (i2c-ch341-usb) at 0x20 answer: set MORVANE_DEVICE and MORVANE_ADDRESS "
             "to one of them",
             {},
             std::vector<std::string>{
                 "nothing answers at 0x38; /dev/i2c-4 (CP2112 SMBus Bridge on hidraw0) at 0x27, "
                 "/dev/i2c-5 (i2c-ch341-usb) at 0x20 answer: set MORVANE_DEVICE and "
                 "MORVANE_ADDRESS to one of them"}},
        Case{"the_whole_search_is_bounded",
             [](Machine& m) {
                 for (int n = 0; n < 100; ++n) {
                     m.add("/dev/i2c-" + std::to_string(n), kPi, {});
                     m.buses["/dev/i2c-" + std::to_string(n)]->delay =
                         std::chrono::milliseconds(2);
                 }
             },
             lookingFor(),
             "",
             0,
             "(the search stopped after 1 s: set MORVANE_DEVICE to the adapter the module is on)",
             {},
             std::nullopt,
             {},
             {},
             true},
        Case{"the_computers_own_adapters_are_never_opened",
             [](Machine& m) {
                 m.add("/dev/i2c-0", "SMBus I801 adapter at efa0", {0x38});
                 m.add("/dev/i2c-1", kPi, {0x38});
             },
             lookingFor(),
             "/dev/i2c-1",
             0x38,
             "",
             {},
             std::nullopt,
             {},
             {"/dev/i2c-0"}}));

TEST(Adapters, ListedInNumericOrderWithTheirNames) {
    testing_support::TempDir dev, sys;
    for (const char* file : {"i2c-10", "i2c-2", "i2c-1", "i2c-x", "i2c-", "tty1"}) {
        std::ofstream(dev.file(file)).put('\n');
    }
    std::filesystem::create_directories(sys.path() / "i2c-2");
    std::ofstream(sys.file("i2c-2/name")) << "i915 gmbus dpc\n";
    const auto adapters = morvane::listAdapters(dev.path().string(), sys.path().string());
    ASSERT_EQ(adapters.size(), 3u);
    EXPECT_EQ(adapters[0].device, dev.file("i2c-1"));
    EXPECT_EQ(adapters[1].device, dev.file("i2c-2"));
    EXPECT_EQ(adapters[1].name, "i915 gmbus dpc");
    EXPECT_EQ(adapters[2].device, dev.file("i2c-10"));
    EXPECT_EQ(adapters[2].name, "");  // unreadable: looked at all the same
}

// lcdsim-run hides the machine's own adapters behind folders of their names:
// a folder is never an adapter, and is never named in a failed search.
TEST(Adapters, AFolderOfAnAdaptersNameIsNotOne) {
    testing_support::TempDir dev, sys;
    std::filesystem::create_directories(dev.path() / "i2c-0");
    std::ofstream(dev.file("i2c-1")).put('\n');
    const auto adapters = morvane::listAdapters(dev.path().string(), sys.path().string());
    ASSERT_EQ(adapters.size(), 1u);
    EXPECT_EQ(adapters[0].device, dev.file("i2c-1"));
}

// A machine's sysfs as the kernel lays it out: /sys/class/i2c-dev/i2c-N/device
// leads to the adapter's own device, under the device it hangs from.
class AdapterParents : public ::testing::Test {
protected:
    struct Parent {
        const char* dir;
        const char* subsystem = "";  // "": none
        const char* pciClass = "";
    };

    // Lays out i2c-N under parents, from the root down.
    void adapter(int n, const std::vector<Parent>& parents) {
        namespace fs = std::filesystem;
        fs::path device = root.path() / "sys/devices";
        for (const Parent& parent : parents) {
            device /= parent.dir;
            fs::create_directories(device);
            if (*parent.subsystem) {
                const fs::path bus = root.path() / "sys/bus" / parent.subsystem;
                fs::create_directories(bus);
                fs::create_directory_symlink(bus, device / "subsystem");
            }
            if (*parent.pciClass) {
                std::ofstream(device / "class") << parent.pciClass << "\n";
            }
        }
        const std::string name = "i2c-" + std::to_string(n);
        device /= name;
        fs::create_directories(device);
        const fs::path classDir = root.path() / "sys/class/i2c-dev" / name;
        fs::create_directories(classDir);
        fs::create_directory_symlink(device, classDir / "device");
        fs::create_directories(root.path() / "dev");
        std::ofstream(root.path() / "dev" / name).put('\n');
    }
    std::vector<morvane::Adapter> adapters() {
        return morvane::listAdapters((root.path() / "dev").string(),
                                     (root.path() / "sys/class/i2c-dev").string());
    }
    testing_support::TempDir root;
};

TEST_F(AdapterParents, TheComputersOwnAreToldByWhatTheyHangFrom) {
    const Parent pci{"pci0000:00"};
    adapter(0, {pci, {"0000:00:1f.4", "pci", "0x0c0500"}});    // SMBus host
    adapter(1, {{"platform"}, {"fe804000.i2c", "platform"}});  // a Pi's pins
    adapter(2, {pci, {"0000:01:00.0", "pci", "0x030000"}});    // a graphics card's DDC
    adapter(3, {pci,
                {"0000:00:02.0", "pci", "0x038000"},
                {"drm"},
                {"card0", "drm"},
                {"card0-DP-1", "drm"}});  // a DP-AUX channel
    adapter(4, {pci,
                {"0000:00:14.0", "pci", "0x0c0330"},
                {"usb1", "usb"},
                {"1-2", "usb"},
                {"1-2:1.0", "usb"}});  // a USB bridge
    adapter(5, {{"virtual"}});         // nothing that tells
    const std::vector<morvane::Adapter> found = adapters();
    ASSERT_EQ(found.size(), 6u);
    const bool expected[] = {true, false, true, true, false, false};
    for (std::size_t i = 0; i < found.size(); ++i) {
        EXPECT_EQ(found[i].computersOwn, expected[i]) << found[i].device;
    }
}

TEST(Adapters, TheComputersOwnAreToldByName) {
    for (const char* name :
         {"SMBus I801 adapter at f040", "SMBus PIIX4 adapter port 0 at 0b00", "i915 gmbus dpb",
          "AMDGPU DM i2c hw bus 0", "nouveau-0000:01:00.0-0", "radeon i2c bit bus 0x90", "DPDDC-A",
          "AUX A/DDI A/PHY A", "nvkm-0000:01:00.0-bus-0005", "nvkm-0000:01:00.0-aux-000a",
          "NVIDIA i2c adapter 3 at 1:00.0", "NVIDIA GPU I2C adapter",
          "SiS96x SMBus adapter at 0x0c00", "SMBus2 AMD8111 adapter at 0x5000",
          "SMBus iSMT adapter at ff9f000", "SMBus SCH adapter at 0400"}) {
        EXPECT_TRUE(morvane::isBuiltInAdapterName(name)) << name;
    }
    for (const char* name :
         {"bcm2835 (i2c@7e804000)", "i2c-ch341-usb", "CP2112 SMBus Bridge on hidraw0",
          "Synopsys DesignWare I2C adapter", ""}) {
        EXPECT_FALSE(morvane::isBuiltInAdapterName(name)) << name;
    }
}

}  // namespace
