#include "morvane/kinds/expander_link.h"

#include <utility>

#include "wire/mcp23008.h"

namespace morvane {

namespace {

namespace mcp = wire::mcp23008;

// An MCP23008's pointer held on OLAT, the latch low, then the wired pins outputs.
std::vector<std::vector<std::uint8_t>> mcp23008SetUp(const wire::Wiring& wiring) {
    const auto used = static_cast<std::uint8_t>(wiring.rs | wiring.rw | wiring.enable |
                                                wiring.dataMask() | wiring.backlight);
    return {
        {mcp::kIocon, mcp::kSeqop},  // the pointer stays on the register it is set to
        {mcp::kOlat, static_cast<std::uint8_t>(wiring.port(0, {}))},  // E low before E is driven
        {mcp::kIodir, static_cast<std::uint8_t>(~used)},
    };
}

// A PCF8574's every byte is its port, and a read its pins.
constexpr ExpanderTraits kPcf8574{
    .lead = std::nullopt, .portBytes = 1, .setUp = nullptr, .readsPins = true};
// An MCP23008's pointer stays on OLAT: each transaction names it, then every
// byte after it is the port. Its pins are read through GPIO, which no board
// with RW wired needs yet.
const ExpanderTraits kMcp23008{
    .lead = mcp::kOlat, .portBytes = 1, .setUp = mcp23008SetUp, .readsPins = false};

}  // namespace

const ExpanderTraits& expanderTraits(wire::Expander expander) {
    switch (expander) {
        case wire::Expander::mcp23008:
            return kMcp23008;
        case wire::Expander::pcf8574:
            break;
    }
    return kPcf8574;
}

ExpanderLink::ExpanderLink(Bus& bus, std::uint8_t address, const wire::Board& board, bool pinsLow)
    : bus_(bus), address_(address), traits_(expanderTraits(board.expander)), wiring_(board.wiring) {
    if (pinsLow) {
        rs_ = false;
    }
}

void ExpanderLink::instruction(std::uint8_t value) {
    nibble(false, value >> 4);
    nibble(false, value & 0x0F);
}

void ExpanderLink::data(std::uint8_t value) {
    nibble(true, value >> 4);
    nibble(true, value & 0x0F);
}

void ExpanderLink::wakeNibble(std::uint8_t value) {
    nibble(false, value & 0x0F);
}

void ExpanderLink::nibble(bool rs, std::uint8_t value) {
    const wire::PinMask port = wiring_.port(value, {.rs = rs});
    if (rs_ != rs) {
        push(port);  // RS must settle before E rises
        rs_ = rs;
    }
    push(wiring_.port(value, {.rs = rs, .enable = true}));
    push(port);  // the controller latches on E's falling edge
}

void ExpanderLink::push(wire::PinMask port) {
    for (std::size_t byte = 0; byte < traits_.portBytes; ++byte) {
        bytes_.push_back(static_cast<std::uint8_t>(port >> (8 * byte)));
    }
}

std::vector<std::uint8_t> ExpanderLink::take() {
    return std::exchange(bytes_, {});
}

std::size_t ExpanderLink::dataFitting(std::size_t budget) const {
    // E high and low for each nibble, and one port value for RS to settle first.
    const std::size_t perByte = 4 * traits_.portBytes;
    if (traits_.lead) {
        --budget;  // the lead goes in every transaction
    }
    const std::size_t used = bytes_.size() + (rs_ == true ? 0 : traits_.portBytes);
    return budget > used ? (budget - used) / perByte : 0;
}

// A port's bytes may be cut anywhere: a bridge's limit is kept.
BusResult ExpanderLink::flush() {
    const std::vector<std::uint8_t> bytes = take();
    return bus_.send(address_, bytes, traits_.lead);
}

BusResult ExpanderLink::setUp() {
    rs_.reset();
    if (!traits_.setUp) {
        return {};
    }
    for (const std::vector<std::uint8_t>& transaction : traits_.setUp(wiring_)) {
        if (BusResult result = bus_.write(address_, transaction); !result) {
            return result;
        }
    }
    return {};
}

ControllerReader* ExpanderLink::reader() {
    return traits_.readsPins && wiring_.rw ? &reader_ : nullptr;
}

// One register, a nibble per E pulse: with rs low the busy flag and the
// counter, with rs high the RAM at the counter (which moves it on).
BusResult ExpanderLink::PinReader::read(bool rs, std::uint8_t& value) {
    const wire::Wiring& w = link_.wiring_;
    link_.rs_.reset();                   // RW goes high; a write after the read sets RS again
    link_.push(w.readPort({.rs = rs}));  // RS and RW settle before E rises
    std::uint8_t nibbles[2] = {};
    for (std::uint8_t& nibble : nibbles) {
        link_.push(w.readPort({.rs = rs, .enable = true}));
        if (BusResult sent = link_.flush(); !sent) {
            return sent;
        }
        std::uint8_t pins[1] = {};
        if (BusResult got = link_.bus_.read(link_.address_, pins); !got) {
            return got;
        }
        nibble = w.nibble(pins[0]);
        link_.push(w.readPort({.rs = rs}));  // E falls while RW is still high
    }
    value = static_cast<std::uint8_t>(nibbles[0] << 4 | nibbles[1]);
    return {};
}

void ExpanderLink::PinReader::instruction(std::uint8_t value) {
    for (const std::uint8_t nibble : {value >> 4, value & 0x0F}) {
        link_.rs_.reset();  // RW may still be high
        link_.nibble(false, static_cast<std::uint8_t>(nibble));
    }
    link_.rs_.reset();
}

// The port back to writing (RW low, E low). RS is set again by the next write
// as after any read.
BusResult ExpanderLink::PinReader::finish() {
    link_.push(link_.wiring_.port(0, {}));
    link_.rs_.reset();
    return link_.flush();
}

}  // namespace morvane
