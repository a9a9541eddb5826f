#include "morvane/board_detection.h"

#include <array>
#include <optional>
#include <vector>

#include "wire/hd44780.h"
#include "wire/mcp23008.h"

namespace morvane {

namespace {

using namespace wire::hd44780;
namespace mcp = wire::mcp23008;

// A DDRAM address valid in one-line mode, with both nibbles unlike the 0x0 and
// 0xF that pins nobody drives read.
constexpr std::uint8_t kProbeAddress = 0x35;

struct Probed {
    BusResult result;
    bool readsBack = false;
};

// Through a PCF8574 wired as w: the three wake-ups and 4-bit mode bring the
// controller to a known interface whatever state it is in, a set-address gives
// it a known counter, and reading the busy flag and counter (two nibbles)
// gives that address back only when every pin is where w says.
Probed probeWiring(Bus& bus, std::uint8_t address, const wire::Wiring& w, const Wait& wait) {
    std::vector<std::uint8_t> bytes;
    const auto nibble = [&](std::uint8_t value) {
        bytes.push_back(w.port(value, {.enable = true}));
        bytes.push_back(w.port(value, {}));
    };
    const auto send = [&] {
        const BusResult result = bus.send(address, bytes);
        bytes.clear();
        return result;
    };
    std::array<std::uint8_t, 2> nibbles{};
    // Identifying the expander left every pin low: RS and RW are set for the first E pulse.
    nibble(kWakeNibble);
    if (BusResult r = send(); !r) {
        return {r};
    }
    // The first wake-up may complete a half-sent instruction; the longest it can
    // make is a return home, and the controller hears nothing until it is done.
    wait(kReturnHomeTime);
    nibble(kWakeNibble);
    nibble(kWakeNibble);
    nibble(kFourBitNibble);
    nibble((kSetDdramAddress | kProbeAddress) >> 4);
    nibble(kProbeAddress & 0x0F);
    bytes.push_back(w.readPort({}));  // RW settles before E rises
    for (std::uint8_t& read : nibbles) {
        bytes.push_back(w.readPort({.enable = true}));
        if (BusResult r = send(); !r) {
            return {r};
        }
        std::uint8_t pins[1] = {};
        if (BusResult r = bus.read(address, pins); !r) {
            return {r};
        }
        read = w.nibble(pins[0]);
        bytes.push_back(w.readPort({}));  // E falls while RW is still high
    }
    bytes.push_back(w.port(0, {}));
    if (BusResult r = send(); !r) {
        return {r};
    }
    const auto value = static_cast<std::uint8_t>(nibbles[0] << 4 | nibbles[1]);
    return {{}, !(value & kBusyFlag) && (value & kAddressCounterMask) == kProbeAddress};
}

struct Found {
    BusResult result;
    std::optional<wire::Board> board;
};

// The first named PCF8574 wiring that reads back.
Found findPcfWiring(Bus& bus, std::uint8_t address, const Wait& wait) {
    for (const wire::NamedBoard& named : wire::kNamedBoards) {
        if (named.board.expander != wire::Expander::pcf8574) {
            continue;
        }
        const Probed probed = probeWiring(bus, address, named.board.wiring, wait);
        if (!probed.result) {
            return {probed.result, {}};
        }
        if (probed.readsBack) {
            return {{}, named.board};
        }
    }
    return {};
}

}  // namespace

bool canReadBack(const wire::Board& board) {
    return board.expander == wire::Expander::pcf8574 && board.wiring.rw;
}

Detection detectBoard(Bus& bus, std::uint8_t address, wire::Expander expander,
                      const Settings& settings, const Wait& wait) {
    Detection detection;
    detection.expander = expander;
    if (settings.board) {
        detection.board = *settings.board;
        if (detection.board.expander != detection.expander) {
            detection.disagreement = Disagreement::otherExpander;
        } else if (canReadBack(detection.board)) {
            const Probed probed = probeWiring(bus, address, detection.board.wiring, wait);
            if (!probed.result) {
                detection.result = probed.result;
                return detection;
            }
            detection.readsBack = probed.readsBack;
            if (!probed.readsBack) {
                const Found other = findPcfWiring(bus, address, wait);
                if (!other.result) {
                    detection.result = other.result;
                    return detection;
                }
                detection.disagreement =
                    other.board ? Disagreement::otherWiring : Disagreement::nothingReadsBack;
                detection.readsBackAs = other.board.value_or(wire::Board{});
            }
        }
    } else if (detection.expander == wire::Expander::mcp23008) {
        detection.board = wire::kMcp23008Board;
    } else {
        const Found found = findPcfWiring(bus, address, wait);
        if (!found.result) {
            detection.result = found.result;
            return detection;
        }
        detection.readsBack = found.board.has_value();
        if (found.board) {
            detection.board = *found.board;
        }
    }
    if (settings.backlightActiveHigh) {
        detection.board.wiring.backlightActiveHigh = *settings.backlightActiveHigh;
    }
    return detection;
}

BusResult setUpMcp23008(Bus& bus, std::uint8_t address, const wire::Wiring& wiring) {
    const std::uint8_t used = static_cast<std::uint8_t>(wiring.rs | wiring.rw | wiring.enable |
                                                        wiring.dataMask() | wiring.backlight);
    const std::uint8_t transactions[][2] = {
        {mcp::kIocon, mcp::kSeqop},  // the pointer stays on the register it is set to
        {mcp::kOlat, static_cast<std::uint8_t>(wiring.port(0, {}))},  // E low before E is driven
        {mcp::kIodir, static_cast<std::uint8_t>(~used)},
    };
    for (const auto& transaction : transactions) {
        if (BusResult result = bus.write(address, transaction); !result) {
            return result;
        }
    }
    return {};
}

}  // namespace morvane
