// Finding the display on a machine laid out by the test: adapters with names,
// devices answering at addresses, and a check that nothing is ever written
// anywhere but at the address chosen.
#include "morvane/discovery.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <set>

#include "morvane/display.h"
#include "morvane/messages.h"
#include "temp_dir.h"

namespace {

struct Traffic {
    explicit Traffic(std::set<std::uint8_t> at) : answering(std::move(at)) {}
    std::set<std::uint8_t> answering;
    int probes = 0;
    std::set<std::uint8_t> writtenTo;
    bool opened = false;
};

class FakeBus final : public morvane::Bus {
public:
    FakeBus(std::string device, std::shared_ptr<Traffic> traffic)
        : Bus(std::move(device)), traffic_(std::move(traffic)) {}

    morvane::BusResult write(std::uint8_t address, std::span<const std::uint8_t>) override {
        traffic_->writtenTo.insert(address);
        return status(address);
    }
    morvane::BusResult read(std::uint8_t address, std::span<std::uint8_t> into) override {
        ++traffic_->probes;
        std::fill(into.begin(), into.end(), 0xFF);
        return status(address);
    }

private:
    morvane::BusResult status(std::uint8_t address) {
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

    void add(const std::string& device, const std::string& name, std::set<std::uint8_t> at) {
        adapters.push_back({device, name});
        buses[device] = std::make_shared<Traffic>(std::move(at));
    }

    morvane::System system() {
        morvane::System system;
        system.adapters = [this] { return adapters; };
        system.openDevice = [this](const std::string& device, std::uint8_t) {
            buses[device]->opened = true;
            return morvane::Opened{std::make_unique<FakeBus>(device, buses[device]), {}};
        };
        system.openDefaultSocket = [this](const std::string& path, std::uint8_t address) {
            if (!socketAnswers) {
                return morvane::Opened{
                    nullptr, morvane::systemError(path, morvane::Step::connect, address, ENOENT)};
            }
            return morvane::Opened{std::make_unique<FakeBus>(path, buses[path]), {}};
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
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

const char* const kPi = "bcm2835 (i2c@7e804000)";

class Discovery : public ::testing::TestWithParam<Case> {};

TEST_P(Discovery, ChoosesOneDisplayOrNamesWhatItFound) {
    const Case& c = GetParam();
    Machine machine;
    c.layout(machine);
    const morvane::System system = machine.system();

    morvane::Search found = morvane::findDisplay(c.settings, system);
    const std::vector<std::string> lines = morvane::messages::search(found);
    const std::string said = lines.empty() ? "" : lines.back();
    EXPECT_EQ(said, c.said);
    EXPECT_EQ(found.bus ? found.bus->device() : "", c.chosenDevice);
    if (found.bus) {
        EXPECT_EQ(found.address, c.chosenAddress);
    }
    // Looking writes nothing; then the display is driven at its address alone.
    morvane::Display display(
        [&](const morvane::Settings& s) { return morvane::findDisplay(s, system); });
    ::testing::internal::CaptureStderr();
    display.init(c.settings);
    display.print("x");
    ::testing::internal::GetCapturedStderr();
    for (const auto& [device, traffic] : machine.buses) {
        const std::set<std::uint8_t> expected = device == c.chosenDevice
                                                    ? std::set<std::uint8_t>{c.chosenAddress}
                                                    : std::set<std::uint8_t>{};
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
             "on a Raspberry Pi, enable I2C in raspi-config)"},
        Case{"only_the_computers_own",
             [](Machine& m) { m.add("/dev/i2c-0", "SMBus PIIX4 adapter port 0 at 0b00", {}); },
             lookingFor(), "", 0,
             "no display found: no virtual display answers, and the only I2C adapters are the "
             "computer's own, never probed unless MORVANE_DEVICE names one: /dev/i2c-0 (SMBus "
             "PIIX4 adapter port 0 at 0b00)"}));

TEST(Discovery, LooksAtMostSixteenTimesOnAnAdapterWhereNothingAnswers) {
    Machine machine;
    machine.add("/dev/i2c-1", kPi, {});
    morvane::findDisplay(lookingFor(), machine.system());
    EXPECT_EQ(machine.buses["/dev/i2c-1"]->probes, 16);
}

TEST(Discovery, TheComputersOwnAdaptersAreNeverOpened) {
    Machine machine;
    machine.add("/dev/i2c-0", "SMBus I801 adapter at efa0", {0x38});
    machine.add("/dev/i2c-1", kPi, {0x38});
    morvane::findDisplay(lookingFor(), machine.system());
    EXPECT_FALSE(machine.buses["/dev/i2c-0"]->opened);
}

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

TEST(Adapters, TheComputersOwnAreToldByName) {
    for (const char* name : {"SMBus I801 adapter at f040", "SMBus PIIX4 adapter port 0 at 0b00",
                             "i915 gmbus dpb", "AMDGPU DM i2c hw bus 0", "nouveau-0000:01:00.0-0",
                             "radeon i2c bit bus 0x90", "DPDDC-A", "AUX A/DDI A/PHY A"}) {
        EXPECT_TRUE(morvane::isBuiltInAdapter(name)) << name;
    }
    for (const char* name :
         {"bcm2835 (i2c@7e804000)", "i2c-ch341-usb", "CP2112 SMBus Bridge on hidraw0",
          "Synopsys DesignWare I2C adapter", ""}) {
        EXPECT_FALSE(morvane::isBuiltInAdapter(name)) << name;
    }
}

}  // namespace
