// The search beside chips that are no display: a light sensor is written
// nothing and, while it answers, not looked at again; an MCP23008 whose pins
// are set as an I/O board's is left alone with a line.
#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "lcdsim/core/packet_receiver.h"
#include "module_bus.h"
#include "morvane/finding/discovery.h"
#include "morvane/messages/messages.h"
#include "odd_chips.h"
#include "wire/mcp23008.h"

namespace {

namespace mcp8 = wire::mcp23008;
using testing_support::Bytes;

// A bus the search may drop, over one the test keeps; nothing answers at the
// addresses unplugged.
class Opened final : public morvane::Bus {
public:
    Opened(testing_support::ModuleBus& kept, const std::set<std::uint8_t>& unplugged)
        : Bus(kept.device()), kept_(kept), unplugged_(unplugged) {}
    morvane::BusResult write(std::uint8_t address, std::span<const std::uint8_t> bytes) override {
        return unplugged_.contains(address) ? nobody(address) : kept_.write(address, bytes);
    }
    morvane::BusResult read(std::uint8_t address, std::span<std::uint8_t> into) override {
        return unplugged_.contains(address) ? nobody(address) : kept_.read(address, into);
    }

private:
    morvane::BusResult nobody(std::uint8_t address) {
        return failure(morvane::BusStatus::noAnswer, morvane::Step::read, address, ENXIO);
    }
    testing_support::ModuleBus& kept_;
    const std::set<std::uint8_t>& unplugged_;
};

// One adapter, /dev/i2c-1, its devices served by receiver.
struct OneAdapter {
    explicit OneAdapter(lcd::PacketReceiver& receiver) : kept(receiver, true) {
        system.adapters = [] { return std::vector<morvane::Adapter>{{"/dev/i2c-1", "bcm2835"}}; };
        system.openDevice = [this](const std::string&, std::uint8_t) {
            return morvane::OpenResult{std::make_unique<Opened>(kept, unplugged), {}};
        };
        system.openDefaultSocket = [](const std::string& path, std::uint8_t address) {
            return morvane::OpenResult{
                nullptr, morvane::systemError(path, morvane::Step::connect, address, ENOENT)};
        };
    }

    morvane::SearchResult search(std::optional<wire::Board> wiring = std::nullopt) {
        morvane::Settings settings;
        settings.device = "/run/user/1000/morvane-lcd.sock";
        settings.defaultDevice = true;
        settings.address = 0x38;
        settings.board = wiring;
        return morvane::findDisplay(settings, system);
    }

    testing_support::ModuleBus kept;
    std::set<std::uint8_t> unplugged;
    morvane::System system;
};

const char* const kNoDisplayBeside =
    "/dev/i2c-1: nothing answers at 0x38, and no display answers in 0x20-0x27 or 0x38-0x3f "
    "beside what is left alone: check the module's wiring and power";

TEST(OddChipsSearch, ALightSensorIsWrittenNothingNorLookedAtAgainWhileItAnswers) {
    lcd::PacketReceiver receiver(0x50);  // the module where nothing looks
    auto owned = std::make_unique<testing_support::Bh1750>();
    testing_support::Bh1750& sensor = *owned;
    receiver.addDevice(std::move(owned));
    OneAdapter adapter(receiver);
    const std::vector<std::string> said{
        "/dev/i2c-1: the device at 0x23 is neither a PCF8574, an MCP23008, an MCP23017 nor a "
        "PCF8575: it is "
        "left alone",
        kNoDisplayBeside};

    EXPECT_EQ(morvane::messages::search(adapter.search()), said);
    const int firstLook = sensor.reads;  // the probe, then two looks of reads alone
    EXPECT_EQ(firstLook, 5);
    // Every 3 s while no display is found: the probe's one read, nothing more.
    EXPECT_EQ(morvane::messages::search(adapter.search()), said);
    EXPECT_EQ(sensor.reads, firstLook + 1);
    EXPECT_TRUE(sensor.writes.empty());
    EXPECT_TRUE(sensor.measuring());

    // Once nothing answers there, what answers next is new, and looked at.
    sensor.present = false;
    adapter.search();
    sensor.present = true;
    const int before = sensor.reads;
    adapter.search();
    EXPECT_EQ(sensor.reads, before + 5);
    EXPECT_TRUE(sensor.writes.empty());
}

// Left alone, the sensor is no candidate: a backpack plugged in beside it later
// is the one found, and the sensor still gets nothing.
TEST(OddChipsSearch, ABackpackPluggedInBesideALightSensorIsFound) {
    lcd::PacketReceiver receiver(0x27);
    auto owned = std::make_unique<testing_support::Bh1750>();
    testing_support::Bh1750& sensor = *owned;
    receiver.addDevice(std::move(owned));
    OneAdapter adapter(receiver);
    adapter.unplugged = {0x27};
    EXPECT_FALSE(adapter.search().bus);
    adapter.unplugged.clear();
    const morvane::SearchResult found = adapter.search();
    EXPECT_TRUE(found.bus);
    EXPECT_EQ(found.address, 0x27);
    EXPECT_TRUE(sensor.writes.empty());
}

// An expander that is no display yet is looked at each time: a module plugged
// in later is found.
TEST(OddChipsSearch, AnIoBoardsExpanderIsLookedAtEachTime) {
    lcd::PacketReceiver receiver(0x50);
    receiver.addBareMcp23017(0x20);
    OneAdapter adapter(receiver);
    adapter.search();
    const std::size_t first = adapter.kept.writes[0x20].size();
    adapter.search();
    EXPECT_GT(adapter.kept.writes[0x20].size(), first);
}

// An MCP23008's RW is not wired on a backpack: it is driven only with its pins
// as at power-on or as this library's set-up leaves them, or as MORVANE_WIRING
// says.
TEST(OddChipsSearch, AnMcp23008WithOtherOutputsIsLeftAlone) {
    const std::string ioBoard =
        "/dev/i2c-1: an MCP23008 answers at 0x20, but its pins are set up as no display's (an "
        "I/O board?): it is left alone (set MORVANE_ADDRESS=0x20 and MORVANE_WIRING to drive it "
        "anyway)";
    const struct {
        const char* what;
        std::vector<Bytes> state;
        bool wiringSet;
        bool taken;
    } cases[] = {
        {"at power-on", {}, false, true},
        {"as this library leaves it",
         {{mcp8::kIocon, mcp8::kSeqop}, {mcp8::kOlat, 0x80}, {mcp8::kIodir, 0x01}},
         false,
         true},
        {"relays on", {{mcp8::kIodir, 0x00}, {mcp8::kOlat, 0x81}}, false, false},
        {"one output", {{mcp8::kIodir, 0xFE}}, false, false},
        {"relays on, MORVANE_WIRING=mcp23008",
         {{mcp8::kIodir, 0x00}, {mcp8::kOlat, 0x81}},
         true,
         true},
    };
    for (const auto& c : cases) {
        lcd::PacketReceiver receiver(0x20, {}, wire::kMcp23008Board);
        for (const Bytes& transaction : c.state) {
            receiver.module().receive(transaction);
        }
        const Bytes before{receiver.module().mcp23008().reg(mcp8::kIodir),
                           receiver.module().mcp23008().reg(mcp8::kOlat)};
        OneAdapter adapter(receiver);
        const morvane::SearchResult found =
            adapter.search(c.wiringSet ? std::optional(wire::kMcp23008Board) : std::nullopt);
        EXPECT_EQ(found.bus != nullptr, c.taken) << c.what;
        if (!c.taken) {
            EXPECT_EQ(morvane::messages::search(found), std::vector<std::string>{ioBoard})
                << c.what;
            for (const Bytes& written : adapter.kept.writes[0x20]) {
                EXPECT_EQ(written.size(), 1u) << c.what << ": a register written";
            }
            EXPECT_EQ(Bytes({receiver.module().mcp23008().reg(mcp8::kIodir),
                             receiver.module().mcp23008().reg(mcp8::kOlat)}),
                      before)
                << c.what;
        }
    }
}

}  // namespace
