#include "morvane/heal.h"

#include <vector>

#include "wire/hd44780.h"

namespace morvane {

namespace {

using namespace wire::hd44780;

// The port values of one check, sent whenever a read must follow them.
class ControllerReader {
public:
    ControllerReader(Bus& bus, std::uint8_t address, const wire::Wiring& wiring)
        : bus_(bus), address_(address), wiring_(wiring) {}

    // One register, a nibble per E pulse: with rs low the busy flag and the
    // counter, with rs high the RAM at the counter (which moves it on).
    BusResult read(bool rs, std::uint8_t& value) {
        bytes_.push_back(wiring_.readPort({.rs = rs}));  // RS and RW settle before E rises
        std::uint8_t nibbles[2] = {};
        for (std::uint8_t& nibble : nibbles) {
            bytes_.push_back(wiring_.readPort({.rs = rs, .enable = true}));
            if (BusResult sent = send(); !sent) {
                return sent;
            }
            std::uint8_t pins[1] = {};
            if (BusResult got = bus_.read(address_, pins); !got) {
                return got;
            }
            nibble = wiring_.nibble(pins[0]);
            bytes_.push_back(wiring_.readPort({.rs = rs}));  // E falls while RW is still high
        }
        value = static_cast<std::uint8_t>(nibbles[0] << 4 | nibbles[1]);
        return {};
    }

    void instruction(std::uint8_t value) {
        for (const std::uint8_t nibble : {value >> 4, value & 0x0F}) {
            const auto n = static_cast<std::uint8_t>(nibble);
            bytes_.push_back(wiring_.port(n, {}));
            bytes_.push_back(wiring_.port(n, {.enable = true}));
            bytes_.push_back(wiring_.port(n, {}));
        }
    }

    // The port back to writing (RW low, E low), and everything still to send.
    BusResult finish() {
        bytes_.push_back(wiring_.port(0, {}));
        return send();
    }

private:
    // A PCF8574's port bytes may be cut anywhere: a bridge's limit is kept.
    BusResult send() {
        const BusResult result = bus_.send(address_, bytes_);
        bytes_.clear();
        return result;
    }

    Bus& bus_;
    std::uint8_t address_;
    const wire::Wiring& wiring_;
    std::vector<std::uint8_t> bytes_;
};

// A counter read in 8-bit mode gives its high nibble twice; so does a counter
// with both nibbles alike read in step.
bool halvesAlike(std::uint8_t status) {
    return status >> 4 == (status & 0x0F);
}

}  // namespace

Checked checkController(Bus& bus, std::uint8_t address, const wire::Wiring& wiring,
                        const Shadow& shadow) {
    ControllerReader reader(bus, address, wiring);
    std::uint8_t status = 0;
    if (BusResult read = reader.read(false, status); !read) {
        return {read};
    }
    const std::uint8_t counter = status & kAddressCounterMask;
    reader.instruction(kSetDdramAddress | counter);  // loads the data register from RAM there
    std::uint8_t data = 0;
    if (BusResult read = reader.read(true, data); !read) {
        return {read};
    }
    const std::optional<std::uint8_t> expected = shadow.at(counter);
    const bool ours = counter == shadow.counter() && (!expected || data == *expected);
    bool inStep = !(status & kBusyFlag) && !halvesAlike(status);
    if (!ours || !inStep) {
        std::uint8_t after = 0;
        if (BusResult read = reader.read(false, after); !read) {
            return {read};
        }
        inStep = !(status & kBusyFlag) && !(after & kBusyFlag) &&
                 (after & kAddressCounterMask) == nextAddress(counter);
    }
    if (inStep) {
        reader.instruction(kSetDdramAddress | counter);  // the read moved it on
    }
    if (BusResult finished = reader.finish(); !finished) {
        return {finished};
    }
    return {{}, !inStep ? Found::lost : ours ? Found::agrees : Found::otherProgram};
}

}  // namespace morvane
