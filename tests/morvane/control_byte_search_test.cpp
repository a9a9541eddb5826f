// The search on buses served by lcdsim's models: modules whose controller
// speaks I2C itself found with no setting, their backlight chip beside them, a
// graphic OLED said and left out of the candidates, what was written where.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "lcdsim/core/packet_receiver.h"
#include "lcdsim/model/graphic_oled.h"
#include "module_bus.h"
#include "morvane/finding/discovery.h"
#include "morvane/messages/messages.h"
#include "wire/address.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A bus the search may drop, over one the test keeps, with its record of writes.
class Opened final : public morvane::Bus {
public:
    explicit Opened(testing_support::ModuleBus& kept) : Bus(kept.device()), kept_(kept) {}
    morvane::BusResult write(std::uint8_t address, std::span<const std::uint8_t> bytes) override {
        return kept_.write(address, bytes);
    }
    morvane::BusResult read(std::uint8_t address, std::span<std::uint8_t> into) override {
        return kept_.read(address, into);
    }

private:
    testing_support::ModuleBus& kept_;
};

struct Case {
    const char* what;
    std::uint8_t module;  // the backpack's address (0x50: where nothing looks)
    std::function<void(lcd::PacketReceiver&)> build;
    std::optional<std::uint8_t> named;  // MORVANE_ADDRESS
    // What is found: the address, 0 for nothing, and its kind.
    std::uint8_t found;
    const morvane::ModuleKind* kind;
    std::optional<std::uint8_t> backlightChip;
    std::vector<std::uint8_t> graphic;
    // What its line calls it: its status (display off) tells a graphic display;
    // reads of 0 alone could be another chip's.
    const char* graphicWords = "a graphic display (SSD1306 or SH1106)";
};

const char* const kGraphicOrOther = "a graphic display or another chip";

void aip31068(lcd::PacketReceiver& bus, std::optional<std::uint8_t> chip) {
    bus.setControlByteDisplay(lcd::makeControlByteDisplay(lcd::ControllerKind::aip31068, 0x3E));
    if (chip) {
        bus.setBacklightChip(std::make_unique<lcd::Pca9633>(*chip));
    }
}

void oled(lcd::PacketReceiver& bus, std::uint8_t address, bool on) {
    bus.addDevice(std::make_unique<lcd::GraphicOled>(address, on));
}

TEST(ControlByteSearch, FindsEachKindAndLeavesGraphicDisplaysAlone) {
    const morvane::ModuleKind& pcf = morvane::kindOf(wire::Expander::pcf8574);
    const Case cases[] = {
        {"Grove: AiP31068 and PCA9633 at 0x62",
         0x50,
         [](auto& b) { aip31068(b, 0x62); },
         std::nullopt,
         0x3E,
         &morvane::st7032Kind(),
         0x62,
         {}},
        {"Waveshare: the PCA9633 at 0x60",
         0x50,
         [](auto& b) { aip31068(b, 0x60); },
         std::nullopt,
         0x3E,
         &morvane::st7032Kind(),
         0x60,
         {}},
        {"an ST7032i alone",
         0x50,
         [](auto& b) {
             b.setControlByteDisplay(
                 lcd::makeControlByteDisplay(lcd::ControllerKind::st7032, 0x3E));
         },
         std::nullopt,
         0x3E,
         &morvane::st7032Kind(),
         std::nullopt,
         {}},
        {"a US2066 as it powers on, named",
         0x50,
         [](auto& b) {
             b.setControlByteDisplay(
                 lcd::makeControlByteDisplay(lcd::ControllerKind::us2066, 0x3C));
         },
         0x3C,
         0x3C,
         &morvane::us2066Kind(),
         std::nullopt,
         {}},
        {"a US2066 as it powers on, not named: taken for a graphic OLED",
         0x50,
         [](auto& b) {
             b.setControlByteDisplay(
                 lcd::makeControlByteDisplay(lcd::ControllerKind::us2066, 0x3C));
         },
         std::nullopt,
         0,
         nullptr,
         std::nullopt,
         {0x3C},
         kGraphicOrOther},
        {"a graphic OLED alone",
         0x50,
         [](auto& b) { oled(b, 0x3C, false); },
         std::nullopt,
         0,
         nullptr,
         std::nullopt,
         {0x3C}},
        {"a graphic OLED beside a backpack at 0x27",
         0x27,
         [](auto& b) { oled(b, 0x3C, true); },
         std::nullopt,
         0x27,
         &pcf,
         std::nullopt,
         {0x3C},
         kGraphicOrOther},
        {"a graphic OLED beside a PCF8574A at 0x3F",
         0x3F,
         [](auto& b) { oled(b, 0x3D, false); },
         std::nullopt,
         0x3F,
         &pcf,
         std::nullopt,
         {0x3D}},
    };
    for (const Case& c : cases) {
        lcd::PacketReceiver receiver(c.module);
        c.build(receiver);
        testing_support::ModuleBus kept(receiver, true);
        int opened = 0;
        morvane::System system;
        system.adapters = [] { return std::vector<morvane::Adapter>{{"/dev/i2c-1", "bcm2835"}}; };
        system.openDevice = [&](const std::string&, std::uint8_t) {
            ++opened;
            return morvane::OpenResult{std::make_unique<Opened>(kept), {}};
        };
        system.openDefaultSocket = [](const std::string& path, std::uint8_t address) {
            return morvane::OpenResult{
                nullptr, morvane::systemError(path, morvane::Step::connect, address, ENOENT)};
        };
        morvane::Settings settings;
        settings.device = "/run/user/1000/morvane-lcd.sock";
        settings.defaultDevice = true;
        settings.address = c.named.value_or(0x38);
        settings.addressSet = c.named.has_value();
        const morvane::SearchResult found = morvane::findDisplay(settings, system);
        ASSERT_EQ(opened, 1) << c.what;
        EXPECT_EQ(found.bus ? found.address : 0, c.found) << c.what;
        EXPECT_EQ(found.bus ? found.kind : nullptr, c.kind) << c.what;
        EXPECT_EQ(found.backlightChip, c.backlightChip) << c.what;
        std::vector<std::uint8_t> graphic;
        for (const morvane::Answering& a : found.graphic) {
            graphic.push_back(a.address);
        }
        EXPECT_EQ(graphic, c.graphic) << c.what;
        // Before the display is driven: nothing to the PCA96xx's shared
        // addresses, and lone bytes only at 0x3C-0x3E: the control bytes, and
        // before them at most one other, the port check's (a control byte
        // with nothing after it too).
        for (const auto& [address, writes] : kept.writes) {
            EXPECT_NE(address, 0x70) << c.what;
            EXPECT_NE(address, 0x03) << c.what;
            if (address >= 0x3C && address <= 0x3E) {
                int others = 0;
                for (const Bytes& write : writes) {
                    EXPECT_EQ(write.size(), 1u) << c.what << ": at " << int(address);
                    others += write == Bytes{0x00} || write == Bytes{0x80} ? 0 : 1;
                }
                EXPECT_LE(others, 1) << c.what << ": at " << int(address);
            }
        }
        for (const std::uint8_t at : c.graphic) {
            const std::vector<std::string> lines = morvane::messages::search(found);
            EXPECT_EQ(std::count(lines.begin(), lines.end(),
                                 "/dev/i2c-1: what answers at " + wire::hex(at) + " is " +
                                     c.graphicWords +
                                     ", not a character display: it is left alone (a US2066 "
                                     "character OLED there is driven with MORVANE_ADDRESS=" +
                                     wire::hex(at) + ")"),
                      1)
                << c.what;
        }
    }
}

// How a module at one address answers reads: as its model does; acknowledged
// with every byte the pull-ups' 0xFF (its SDA output not wired, as on some
// OLED boards); or not acknowledged at all.
enum class Reads { asModel, undriven, refused };

class ReadsAt final : public morvane::Bus {
public:
    ReadsAt(testing_support::ModuleBus& kept, std::uint8_t at, Reads reads)
        : Bus(kept.device()), kept_(kept), at_(at), reads_(reads) {}
    morvane::BusResult write(std::uint8_t address, std::span<const std::uint8_t> bytes) override {
        return kept_.write(address, bytes);
    }
    morvane::BusResult read(std::uint8_t address, std::span<std::uint8_t> into) override {
        if (address == at_ && reads_ == Reads::refused) {
            return {morvane::BusStatus::noAnswer,
                    morvane::systemError(device(), morvane::Step::read, address, ENXIO)};
        }
        morvane::BusResult read = kept_.read(address, into);
        if (read && address == at_ && reads_ == Reads::undriven) {
            std::fill(into.begin(), into.end(), 0xFF);
        }
        return read;
    }

private:
    testing_support::ModuleBus& kept_;
    std::uint8_t at_;
    Reads reads_;
};

// MORVANE_CONTROLLER beside MORVANE_ADDRESS: the module there is taken as the
// kind named, its reads not asked; nothing is written before it is chosen but
// a lone control byte, and only where no read is acknowledged.
TEST(ControlByteSearch, ANamedControllerIsTakenAsNamedAtTheAddressSet) {
    using morvane::NamedController;
    struct NamedCase {
        const char* what;
        lcd::ControllerKind model;
        std::uint8_t at;  // the module's address, and MORVANE_ADDRESS
        Reads reads;
        std::optional<NamedController> named;
        const morvane::ModuleKind* kind;  // found; nullptr: nothing
        std::vector<Bytes> writesBefore;  // to the address, before it is chosen
    };
    const NamedCase cases[] = {
        // The port check's byte (0xFF with P1 lowered), which the reads do
        // not follow, then the first control byte.
        {"a US2066 reading 0xFF, no controller named: left alone",
         lcd::ControllerKind::us2066,
         0x3C,
         Reads::undriven,
         std::nullopt,
         nullptr,
         {{0xFD}, {0x00}}},
        {"a US2066 reading 0xFF, named",
         lcd::ControllerKind::us2066,
         0x3C,
         Reads::undriven,
         NamedController::us2066,
         &morvane::us2066Kind(),
         {}},
        {"a US2066 at 0x3d, named",
         lcd::ControllerKind::us2066,
         0x3D,
         Reads::asModel,
         NamedController::us2066,
         &morvane::us2066Kind(),
         {}},
        {"an AiP31068 at 0x3e, named",
         lcd::ControllerKind::aip31068,
         0x3E,
         Reads::asModel,
         NamedController::aip31068,
         &morvane::st7032Kind(),
         {}},
        {"an ST7032i that takes no read, named at 0x3c",
         lcd::ControllerKind::st7032,
         0x3C,
         Reads::refused,
         NamedController::st7032,
         &morvane::st7032Kind(),
         {{0x00}}},
        {"a US2066 that takes no read, not named: nothing answers",
         lcd::ControllerKind::us2066,
         0x3C,
         Reads::refused,
         std::nullopt,
         nullptr,
         {}},
    };
    for (const NamedCase& c : cases) {
        lcd::PacketReceiver receiver(0x50);
        receiver.setControlByteDisplay(lcd::makeControlByteDisplay(c.model, c.at));
        testing_support::ModuleBus kept(receiver, true);
        morvane::System system;
        system.openDevice = [&](const std::string&, std::uint8_t) {
            return morvane::OpenResult{std::make_unique<ReadsAt>(kept, c.at, c.reads), {}};
        };
        morvane::Settings settings;
        settings.device = "/dev/i2c-1";
        settings.address = c.at;
        settings.addressSet = true;
        settings.controller = c.named;
        const morvane::SearchResult found = morvane::findDisplay(settings, system);
        EXPECT_EQ(found.bus ? found.kind : nullptr, c.kind) << c.what;
        EXPECT_EQ(found.bus ? found.address : 0, c.kind ? c.at : 0) << c.what;
        EXPECT_EQ(kept.writes[c.at], c.writesBefore) << c.what;
        if (!c.kind && c.reads == Reads::undriven) {
            EXPECT_EQ(morvane::messages::search(found).at(0),
                      "/dev/i2c-1: the device at " + wire::hex(c.at) +
                          " is neither a PCF8574, an MCP23008, an MCP23017 nor a PCF8575: it is "
                          "left alone")
                << c.what;
        }
    }
}

// Nothing at the address set: the controller named changes nothing of the search.
TEST(ControlByteSearch, ANamedControllerThatIsNotThereIsNotFound) {
    lcd::PacketReceiver receiver(0x50);
    testing_support::ModuleBus kept(receiver, true);
    morvane::System system;
    system.openDevice = [&](const std::string&, std::uint8_t) {
        return morvane::OpenResult{std::make_unique<Opened>(kept), {}};
    };
    morvane::Settings settings;
    settings.device = "/dev/i2c-1";
    settings.address = 0x3C;
    settings.addressSet = true;
    settings.controller = morvane::NamedController::us2066;
    const morvane::SearchResult found = morvane::findDisplay(settings, system);
    EXPECT_FALSE(found.bus);
    EXPECT_EQ(kept.writes[0x3C], std::vector<Bytes>{{0x00}});  // the lone control byte only
    EXPECT_EQ(morvane::messages::search(found).at(0),
              "/dev/i2c-1: nothing answers at 0x3c (MORVANE_ADDRESS); nothing answers in "
              "0x20-0x27 or 0x38-0x3f either");
}

TEST(ControlByteSearch, TheFoundLineNamesTheKind) {
    lcd::PacketReceiver receiver(0x50);
    aip31068(receiver, 0x62);
    morvane::System system;
    system.openDevice = [&](const std::string&, std::uint8_t) {
        return morvane::OpenResult{std::make_unique<testing_support::ModuleBus>(receiver, true),
                                   {}};
    };
    morvane::Settings settings;
    settings.device = "/dev/i2c-1";
    settings.address = 0x38;
    const morvane::SearchResult found = morvane::findDisplay(settings, system);
    EXPECT_EQ(morvane::messages::search(found),
              std::vector<std::string>{
                  "/dev/i2c-1: nothing answers at 0x38; the display answers at 0x3e (an AiP31068 "
                  "with a PCA9633 backlight at 0x62; set MORVANE_ADDRESS=0x3e to choose it)"});
}

}  // namespace
