// The five operations on a Grove board (an AiP31068 and its PCA9633) and on a
// US2066 behind a virtual bus: the glass shows them, a long print cut by a
// bridge's limit keeps its control bytes, and after a power cut the display
// written again by MORVANE_REFRESH shows it all again, lit white; a US2066
// whose reads tell nothing, driven where MORVANE_CONTROLLER names it.
#include <gtest/gtest.h>

#include <thread>

#include "lcdsim/core/frame.h"
#include "lcdsim/model/pca9633.h"
#include "morvane/buses/open_bus.h"
#include "morvane/display/display.h"
#include "temp_dir.h"
#include "virtual_bus.h"

namespace {

// Refuses a longer write before anything reaches the wire, as a bridge's driver does.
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

private:
    std::unique_ptr<morvane::Bus> inner_;
    std::size_t longest_;
};

struct Board {
    const char* what;
    lcd::ControllerKind kind;
    std::uint8_t address;
    std::optional<std::uint8_t> backlightChip;
    bool named;
    lcd::Geometry geometry;
};

class ControlByteBoards : public ::testing::TestWithParam<Board> {};

TEST_P(ControlByteBoards, ShowWhatTheOperationsSayAndShowItAgainAfterAPowerCut) {
    const Board& b = GetParam();
    testing_support::TempDir dir;
    testing_support::VirtualBus virtualBus{dir.file("lcd.sock"), b.address};
    virtualBus.withReceiver([&](lcd::PacketReceiver& r) {
        r.setControlByteDisplay(lcd::makeControlByteDisplay(b.kind, b.address));
        if (b.backlightChip) {
            r.setBacklightChip(std::make_unique<lcd::Pca9633>(*b.backlightChip));
        }
    });
    morvane::System system;
    system.openDevice = [&](const std::string& device, std::uint8_t address) {
        morvane::OpenResult opened = morvane::openDevice(device, address);
        opened.bus = std::make_unique<Bridge>(std::move(opened.bus), 26);
        return opened;
    };
    morvane::Display display(
        [&](const morvane::Settings& s) { return morvane::findDisplay(s, system); });
    morvane::Settings settings;
    settings.device = virtualBus.path();
    settings.address = b.named ? b.address : 0x38;
    settings.addressSet = b.named;
    settings.refresh = std::chrono::seconds(1);
    ::testing::internal::CaptureStderr();
    display.init(settings);
    display.print("Hello, control");
    display.moveTo(64);
    display.print("bytes and more");
    display.cursor(true);
    const auto frame = [&] {
        virtualBus.settle();
        std::string text;
        virtualBus.withReceiver(
            [&](lcd::PacketReceiver& r) { text = lcd::frameText(r, b.geometry); });
        return text;
    };
    const std::string shown = frame();
    EXPECT_NE(
        shown.find("|Hello, control  |\n|bytes and more  |\ncursor 1,14 underline display on"),
        std::string::npos)
        << shown;
    EXPECT_EQ(shown.find("backlight") != std::string::npos, b.backlightChip.has_value()) << shown;
    if (b.backlightChip) {
        EXPECT_NE(shown.find("backlight #ffffff"), std::string::npos) << shown;
    }
    display.clear();
    display.print("Again");
    virtualBus.withReceiver([](lcd::PacketReceiver& r) { r.powerCycle(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    display.idle();  // MORVANE_REFRESH: written again
    const std::string said = ::testing::internal::GetCapturedStderr();
    const std::string again = frame();
    EXPECT_NE(again.find("|Again           |\n|                |\ncursor 0,5 underline display on"),
              std::string::npos)
        << again << said;
    if (b.backlightChip) {
        EXPECT_NE(again.find("backlight #ffffff"), std::string::npos) << again;
    }
    EXPECT_NE(said.find("MORVANE_REFRESH"), std::string::npos) << said;
}

// Every read acknowledged and the pull-ups' 0xFF, as from a module whose SDA
// output is not wired: nothing its reads say tells a US2066.
class UndrivenReads final : public morvane::Bus {
public:
    explicit UndrivenReads(std::unique_ptr<morvane::Bus> inner)
        : Bus(inner->device()), inner_(std::move(inner)) {}
    morvane::BusResult write(std::uint8_t address, std::span<const std::uint8_t> bytes) override {
        return inner_->write(address, bytes);
    }
    morvane::BusResult read(std::uint8_t address, std::span<std::uint8_t> into) override {
        morvane::BusResult read = inner_->read(address, into);
        std::fill(into.begin(), into.end(), 0xFF);
        return read;
    }

private:
    std::unique_ptr<morvane::Bus> inner_;
};

// Such a US2066 is left alone as no known chip, unless MORVANE_CONTROLLER names
// it beside MORVANE_ADDRESS: then it shows what the operations say.
TEST(NamedController, DrivesAUs2066WhoseReadsTellNothing) {
    for (const bool named : {false, true}) {
        testing_support::TempDir dir;
        testing_support::VirtualBus virtualBus{dir.file("lcd.sock"), 0x3C};
        virtualBus.withReceiver([&](lcd::PacketReceiver& r) {
            r.setControlByteDisplay(lcd::makeControlByteDisplay(lcd::ControllerKind::us2066, 0x3C));
        });
        morvane::System system;
        system.openDevice = [&](const std::string& device, std::uint8_t address) {
            morvane::OpenResult opened = morvane::openDevice(device, address);
            opened.bus = std::make_unique<UndrivenReads>(std::move(opened.bus));
            return opened;
        };
        morvane::Display display(
            [&](const morvane::Settings& s) { return morvane::findDisplay(s, system); });
        morvane::Settings settings;
        settings.device = virtualBus.path();
        settings.address = 0x3C;
        settings.addressSet = true;
        if (named) {
            settings.controller = morvane::NamedController::us2066;
        }
        ::testing::internal::CaptureStderr();
        display.init(settings);
        display.print("Hello, OLED");
        virtualBus.settle();
        const std::string said = ::testing::internal::GetCapturedStderr();
        std::string text;
        virtualBus.withReceiver([&](lcd::PacketReceiver& r) {
            text = lcd::frameText(r, lcd::Geometry{16, 2});
        });
        EXPECT_EQ(text.find("|Hello, OLED     |") != std::string::npos, named) << text;
        const std::string where = "morvane: " + virtualBus.path() + ": ";
        EXPECT_EQ(said.rfind(named ? where + "display at 0x3c, a US2066 character OLED "
                                             "(MORVANE_CONTROLLER), not read back: "
                                   : where + "the device at 0x3c is neither a PCF8574",
                             0),
                  0u)
            << said;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Boards, ControlByteBoards,
    ::testing::Values(
        Board{"grove", lcd::ControllerKind::aip31068, 0x3E, 0x62, false, {16, 2}},
        Board{"st7032", lcd::ControllerKind::st7032, 0x3E, std::nullopt, false, {16, 2}},
        Board{"us2066", lcd::ControllerKind::us2066, 0x3C, std::nullopt, true, {16, 2}}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
