#include "morvane/kinds/board_detection.h"

#include <array>
#include <optional>
#include <span>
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
    // An expander with registers is set up first (only once it is known to be
    // driven as a display: an MCP23017's display has answered), which leaves
    // its pins low; a PCF8574's are as identifying it found them, so RS is set
    // before the first E pulse.
    const bool setUp = expanderTraits(board.expander).setUp != nullptr;
    ExpanderLink link(bus, address, board, setUp);
    if (setUp) {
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

struct Presence {
    BusResult result;
    bool driven = false;
};

// Whether a controller answers on a PCF8574 wired as wiring says, lowering no
// pin but RS, and that one for one read only: RW and D4-D7 raised (written
// high, a PCF8574's pins are inputs), then E raised with RS lowered, one
// read, then E and RS as they were, then the rest. A controller reading
// drives D4-D7 there, and its busy flag, D7 in the counter's first nibble,
// reads low; on a relay or I/O board nothing drives them, and they read high.
// In 4-bit mode the read may give the counter's second nibble: a second
// round, after E has fallen once, gives the first. RW stays high while E
// falls, so the controller takes no write. A pin of another wiring's E may
// move on the way (prep and restore), which at worst hands a display on that
// wiring a nibble: the initialisation resynchronises it.
Presence controllerAnswers(Bus& bus, std::uint8_t address, const wire::Wiring& wiring) {
    std::uint8_t asLeft = 0;
    if (BusResult r = bus.read(address, std::span(&asLeft, 1)); !r) {
        return {r};
    }
    const auto low = [](wire::PinMask mask) { return static_cast<std::uint8_t>(mask & 0xFF); };
    const std::uint8_t rs = low(wiring.rs), e = low(wiring.enable), d = low(wiring.dataMask());
    const auto prep = static_cast<std::uint8_t>(asLeft | low(wiring.rw) | d);
    const auto pose = static_cast<std::uint8_t>((prep | e) & ~rs);
    const auto back = static_cast<std::uint8_t>((pose & ~(e | rs)) | (asLeft & (e | rs)));
    std::uint8_t port = asLeft;
    const auto put = [&](std::uint8_t value) -> BusResult {
        if (value == port) {
            return {};
        }
        port = value;
        const std::uint8_t byte[] = {value};
        return bus.write(address, byte);
    };
    for (int round = 0; round < 2; ++round) {
        std::uint8_t pins = 0;
        // Every step is made in order, a failed one too: the port is put back
        // wherever the bus still takes it.
        for (BusResult r : {put(prep), put(pose), bus.read(address, std::span(&pins, 1)), put(back),
                            put(asLeft)}) {
            if (!r) {
                return {r};
            }
        }
        if ((pins & d) != d) {
            return {{}, true};
        }
    }
    return {};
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
        // A PCF8574 may be a relay board's, every pin a relay: the controller
        // answers first, with one pin lowered at a time, before any nibble is sent.
        // The check speaks a one-byte port: a PCF8575's is told by its reads.
        if (expanderTraits(expander).readsPins && expanderTraits(expander).portBytes == 1) {
            const Presence present = controllerAnswers(bus, address, named.board.wiring);
            if (!present.result) {
                return {present.result, {}};
            }
            if (!present.driven) {
                continue;
            }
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
