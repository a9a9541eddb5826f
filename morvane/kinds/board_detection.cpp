#include "morvane/kinds/board_detection.h"

#include <array>
#include <optional>
#include <vector>

#include "morvane/kinds/expander_link.h"
#include "wire/hd44780.h"

namespace morvane {

namespace {

using namespace wire::hd44780;

// A DDRAM address valid in one-line mode, with both nibbles unlike the 0x0 and
// 0xF that pins nobody drives read.
constexpr std::uint8_t kProbeAddress = 0x35;

struct WiringProbe {
    BusResult result;
    bool readsBack = false;
};

// Through a board wired as board says, its pins all low: the three wake-ups and
// the interface's width bring the controller to a known interface whatever state it is
// in, a set-address gives it a known counter, and reading the busy flag and
// counter gives that address back only when every pin is where the wiring says.
// That read is valid at any time, as the datasheet has it; no data is read.
WiringProbe probeWiring(Bus& bus, std::uint8_t address, const wire::Board& board,
                        const Wait& wait) {
    // Identifying a PCF8574 left every pin low: RS and RW are set for the first
    // E pulse. An expander with registers is set up first (only once it is
    // known to be driven as a display: an MCP23017's display has answered).
    ExpanderLink link(bus, address, board, true);
    if (expanderTraits(board.expander).setUp) {
        if (BusResult r = link.setUp(); !r) {
            return {r};
        }
    }
    link.wakeUp(kWakeUp);
    if (BusResult r = link.flush(); !r) {
        return {r};
    }
    // The first wake-up may complete a half-sent instruction; the longest it can
    // make is a return home, and the controller hears nothing until it is done.
    wait(kReturnHomeTime);
    link.wakeUp(kWakeUp);
    link.wakeUp(kWakeUp);
    if (link.interfaceWidth() == 4) {
        link.wakeUp(kFourBitSwitch);
    }
    link.instruction(kSetDdramAddress | kProbeAddress);
    ControllerReader& reader = *link.reader();
    std::uint8_t value = 0;
    if (BusResult r = reader.read(false, value); !r) {
        return {r};
    }
    if (BusResult r = reader.finish(); !r) {
        return {r};
    }
    return {{}, !(value & kBusyFlag) && (value & kAddressCounterMask) == kProbeAddress};
}

struct WiringFound {
    BusResult result;
    std::optional<wire::Board> board;
};

// The first of the kind's named wirings that reads back.
WiringFound findWiring(Bus& bus, std::uint8_t address, wire::Expander expander, const Wait& wait) {
    for (const wire::NamedBoard& named : wire::kNamedBoards) {
        if (named.board.expander != expander || !canReadBack(named.board)) {
            continue;
        }
        const WiringProbe probed = probeWiring(bus, address, named.board, wait);
        if (!probed.result) {
            return {probed.result, {}};
        }
        if (probed.readsBack) {
            return {{}, named.board};
        }
    }
    return {};
}

// The board a kind is driven as when none reads back: its first named wiring.
wire::Board firstBoard(wire::Expander expander) {
    for (const wire::NamedBoard& named : wire::kNamedBoards) {
        if (named.board.expander == expander) {
            return named.board;
        }
    }
    return {};
}

}  // namespace

bool canReadBack(const wire::Board& board) {
    const ExpanderTraits& traits = expanderTraits(board.expander);
    return (traits.readsPins || traits.pins) && board.wiring.rw;
}

Detection detectBoard(Bus& bus, std::uint8_t address, const ModuleKind& kind,
                      const Settings& settings, const Wait& wait) {
    Detection detection;
    detection.kind = &kind;
    if (!kind.wired) {
        return detection;  // nothing to wire
    }
    if (settings.board) {
        detection.board = *settings.board;
        if (detection.board.expander != *kind.expander) {
            detection.disagreement = Disagreement::otherKind;
        } else if (canReadBack(detection.board)) {
            const WiringProbe probed = probeWiring(bus, address, detection.board, wait);
            if (!probed.result) {
                detection.result = probed.result;
                return detection;
            }
            detection.readsBack = probed.readsBack;
            if (!probed.readsBack) {
                const WiringFound other = findWiring(bus, address, *kind.expander, wait);
                if (!other.result) {
                    detection.result = other.result;
                    return detection;
                }
                detection.disagreement =
                    other.board ? Disagreement::otherWiring : Disagreement::nothingReadsBack;
                detection.readsBackAs = other.board.value_or(wire::Board{});
            }
        }
    } else {
        const WiringFound found = findWiring(bus, address, *kind.expander, wait);
        if (!found.result) {
            detection.result = found.result;
            return detection;
        }
        detection.readsBack = found.board.has_value();
        detection.board = found.board.value_or(firstBoard(*kind.expander));
    }
    if (settings.backlightActiveHigh) {
        detection.board.wiring.backlightActiveHigh = *settings.backlightActiveHigh;
    }
    return detection;
}

}  // namespace morvane
