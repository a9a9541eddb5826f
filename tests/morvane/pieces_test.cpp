// A bridge that takes only so many bytes a write: the stream goes in pieces,
// a PCF8574's cut anywhere, an MCP23008's each led by its register again, an
// MCP23017's so too and cut only between port values (OLATA, OLATB), and
// the glass shows the same text whatever the limit.
#include <gtest/gtest.h>

#include <algorithm>

#include "morvane/buses/open_bus.h"
#include "morvane/display/display.h"
#include "temp_dir.h"
#include "virtual_bus.h"
#include "wire/wiring.h"

namespace {

// Refuses a longer write before anything reaches the wire, as a bridge's driver does.
class Bridge final : public morvane::Bus {
public:
    Bridge(std::unique_ptr<morvane::Bus> inner, std::size_t longest, std::size_t& longestSent)
        : Bus(inner->device()),
          inner_(std::move(inner)),
          longest_(longest),
          longestSent_(longestSent) {}

    morvane::BusResult write(std::uint8_t address, std::span<const std::uint8_t> bytes) override {
        if (bytes.size() > longest_) {
            return {morvane::BusStatus::tooLong,
                    morvane::systemError(device(), morvane::Step::write, address, EINVAL)};
        }
        longestSent_ = std::max(longestSent_, bytes.size());
        return inner_->write(address, bytes);
    }
    morvane::BusResult read(std::uint8_t address, std::span<std::uint8_t> into) override {
        return inner_->read(address, into);
    }

private:
    std::unique_ptr<morvane::Bus> inner_;
    std::size_t longest_;
    std::size_t& longestSent_;
};

struct Case {
    const char* board;
    std::size_t longest;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.board << " " << c.longest;
}

class Pieces : public ::testing::TestWithParam<Case> {};

TEST_P(Pieces, TheGlassShowsTheSameText) {
    const Case& c = GetParam();
    testing_support::TempDir dir;
    const wire::Board board = *wire::parseBoard(c.board).board;
    // An MCP chip answers only at 0x20-0x27.
    const std::uint8_t at = board.expander == wire::Expander::pcf8574 ? 0x38 : 0x20;
    testing_support::VirtualBus virtualBus{dir.file("lcd.sock"), at, board};
    std::size_t longestSent = 0;
    morvane::System system;
    system.openDevice = [&](const std::string& device, std::uint8_t address) {
        morvane::OpenResult opened = morvane::openDevice(device, address);
        opened.bus = std::make_unique<Bridge>(std::move(opened.bus), c.longest, longestSent);
        return opened;
    };
    morvane::Display display(
        [&](const morvane::Settings& s) { return morvane::findDisplay(s, system); });
    morvane::Settings settings;
    settings.device = virtualBus.path();
    settings.address = at;
    ::testing::internal::CaptureStderr();
    display.init(settings);
    display.print("Hello, pieces!");
    display.moveTo(0x40);
    display.print(std::string(40, '*'));  // past the line's end: DDRAM goes on
    ::testing::internal::GetCapturedStderr();
    virtualBus.settle();
    std::vector<std::string> rows;
    virtualBus.withModule([&](lcd::Module& m) { rows = m.controller().rows({16, 2}); });
    EXPECT_EQ(rows, (std::vector<std::string>{"Hello, pieces!  ", std::string(16, '*')}));
    EXPECT_LE(longestSent, c.longest);
}

INSTANTIATE_TEST_SUITE_P(
    Limits, Pieces,
    ::testing::Values(Case{"common", 1}, Case{"common", 26}, Case{"common", 33}, Case{"common", 54},
                      Case{"common", 61}, Case{"common", 8192}, Case{"mcp23008", 2},
                      Case{"mcp23008", 26}, Case{"mcp23008", 33}, Case{"mcp23008", 54},
                      Case{"mcp23008", 61}, Case{"mcp23008", 8192}, Case{"mcp23017-plate", 3},
                      Case{"mcp23017-plate", 26}, Case{"mcp23017-plate", 61},
                      Case{"mcp23017-plate", 8192}));

}  // namespace
