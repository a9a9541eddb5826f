#include "morvane/kinds/expander_link.h"

#include <span>
#include <utility>

#include "wire/mcp23008.h"
#include "wire/mcp23017.h"
#include "wire/plate.h"

namespace morvane {

namespace {

namespace mcp = wire::mcp23008;
namespace mcp17 = wire::mcp23017;

BusResult writeAll(Bus& bus, std::uint8_t address,
                   std::initializer_list<std::vector<std::uint8_t>> transactions) {
    for (const std::vector<std::uint8_t>& transaction : transactions) {
        if (BusResult result = bus.write(address, transaction); !result) {
            return result;
        }
    }
    return {};
}

std::uint8_t low(wire::PinMask pins) {
    return static_cast<std::uint8_t>(pins);
}
std::uint8_t high(wire::PinMask pins) {
    return static_cast<std::uint8_t>(pins >> 8);
}

wire::PinMask wired(const wire::Wiring& w) {
    return static_cast<wire::PinMask>(w.rs | w.rw | w.enable | w.dataMask() | w.backlight);
}

// An MCP23008's pointer held on OLAT, the latch low, then the wired pins outputs.
BusResult mcp23008SetUp(Bus& bus, std::uint8_t address, const wire::Board& board,
                        PortState& state) {
    state.directions = mcp23008Directions(board);
    return writeAll(bus, address,
                    {
                        {mcp::kIocon, mcp::kSeqop},  // the pointer stays on the register set
                        {mcp::kOlat, low(board.wiring.port(0, {}))},  // E low before E is driven
                        {mcp::kIodir, low(state.directions)},
                    });
}

// An MCP23017 in BANK=0 (IOCON at 0x05 written 0: in BANK=1 that is IOCON, in
// BANK=0 GPINTENB, port B's interrupts, which the plate does not use), in byte
// mode, where the pointer toggles between OLATA and OLATB; the latch with E low
// and the backlight lit, then the wired pins outputs. Pins outside the wiring
// keep their latch and direction; the plate's buttons stay inputs, pulled up.
BusResult mcp23017SetUp(Bus& bus, std::uint8_t address, const wire::Board& board,
                        PortState& state) {
    const std::uint8_t bank0[] = {mcp17::kIoconBank1, 0x00};
    if (BusResult result = bus.write(address, bank0); !result) {
        return result;
    }
    std::uint8_t iocon[1] = {}, iodir[2] = {}, gppu[1] = {}, olat[2] = {};
    if (BusResult result = readFrom(bus, address, mcp17::kIoconBank0, iocon); !result) {
        return result;
    }
    const std::uint8_t byteMode[] = {
        mcp17::kIoconBank0, static_cast<std::uint8_t>((iocon[0] & ~mcp17::kBank) | mcp17::kSeqop)};
    if (BusResult result = bus.write(address, byteMode); !result) {
        return result;
    }
    for (auto [pointer, into] : {std::pair{mcp17::kIodirA, std::span<std::uint8_t>(iodir)},
                                 {mcp17::kGppuA, std::span<std::uint8_t>(gppu)},
                                 {mcp17::kOlatA, std::span<std::uint8_t>(olat)}}) {
        if (BusResult result = readFrom(bus, address, pointer, into); !result) {
            return result;
        }
    }
    const wire::PinMask buttons = wire::plate::isPlate(board) ? wire::plate::kButtonPins : 0;
    const wire::PinMask used = wired(board.wiring);
    const auto found = [](const std::uint8_t(&pair)[2]) {
        return static_cast<wire::PinMask>(pair[0] | pair[1] << 8);
    };
    state.kept = static_cast<wire::PinMask>(found(olat) & ~used);
    state.directions = static_cast<wire::PinMask>((found(iodir) | buttons) & ~used);
    const auto latch = static_cast<wire::PinMask>(board.wiring.port(0, {}) | state.kept);
    return writeAll(bus, address,
                    {
                        {mcp17::kOlatA, low(latch), high(latch)},
                        {mcp17::kGppuA, static_cast<std::uint8_t>(gppu[0] | buttons)},
                        {mcp17::kIodirA, low(state.directions), high(state.directions)},
                    });
}

// A PCF8575 has no registers: the pins no wiring names stay high (inputs,
// as at power-on), so that nothing the board does not wire is ever pulled low.
// At power-on every pin is high, so E and RW are: the controller is reading,
// and drives D0-D7. E falls first with RW still high and the data pins high
// (held up weakly, never against the controller): that ends a read, which
// latches nothing; only then does RW go low.
BusResult pcf8575SetUp(Bus& bus, std::uint8_t address, const wire::Board& board, PortState& state) {
    state.kept = static_cast<wire::PinMask>(~wired(board.wiring));
    const auto port = static_cast<wire::PinMask>(board.wiring.readPort({}) | state.kept);
    const std::uint8_t bytes[] = {low(port), high(port)};
    return bus.write(address, bytes);
}

}  // namespace

std::uint8_t mcp23008Directions(const wire::Board& board) {
    return static_cast<std::uint8_t>(~wired(board.wiring));
}

namespace {

// A PCF8574's every byte is its port, and a read its pins.
constexpr ExpanderTraits kPcf8574{.lead = std::nullopt,
                                  .portBytes = 1,
                                  .setUp = nullptr,
                                  .readsPins = true,
                                  .directions = std::nullopt,
                                  .pins = std::nullopt};
// An MCP23008's pointer stays on OLAT: each transaction names it, then every
// byte after it is the port. Its pins are read through GPIO, which no board
// with RW wired needs yet.
const ExpanderTraits kMcp23008{.lead = mcp::kOlat,
                               .portBytes = 1,
                               .setUp = mcp23008SetUp,
                               .readsPins = false,
                               .directions = std::nullopt,
                               .pins = std::nullopt};
// An MCP23017's pointer toggles between OLATA and OLATB: each transaction
// names OLATA, then every two bytes are a port value. Its pins are read
// through GPIOA and GPIOB.
const ExpanderTraits kMcp23017{.lead = mcp17::kOlatA,
                               .portBytes = 2,
                               .setUp = mcp23017SetUp,
                               .readsPins = false,
                               .directions = mcp17::kIodirA,
                               .pins = mcp17::kGpioA};

// A PCF8575's every two bytes are its port, P00-P07 first, and a read of two
// its pins; its pins outside the wiring are kept high, as at power-on.
constexpr ExpanderTraits kPcf8575{.lead = std::nullopt,
                                  .portBytes = 2,
                                  .setUp = pcf8575SetUp,
                                  .readsPins = true,
                                  .directions = std::nullopt,
                                  .pins = std::nullopt};

}  // namespace

const ExpanderTraits& expanderTraits(wire::Expander expander) {
    switch (expander) {
        case wire::Expander::pcf8575:
            return kPcf8575;
        case wire::Expander::mcp23008:
            return kMcp23008;
        case wire::Expander::mcp23017:
            return kMcp23017;
        case wire::Expander::pcf8574:
            break;
    }
    return kPcf8574;
}

ExpanderLink::ExpanderLink(Bus& bus, std::uint8_t address, const wire::Board& board, bool pinsLow)
    : bus_(bus), address_(address), traits_(expanderTraits(board.expander)), board_(board) {
    if (pinsLow) {
        rs_ = false;
    }
}

void ExpanderLink::instruction(std::uint8_t value) {
    byte(false, value);
}

void ExpanderLink::data(std::uint8_t value) {
    byte(true, value);
}

void ExpanderLink::wakeUp(std::uint8_t functionSet) {
    pulse(false, functionSet);
}

void ExpanderLink::byte(bool rs, std::uint8_t value) {
    pulse(rs, value);
    if (!wiring_.eightBit()) {
        pulse(rs, static_cast<std::uint8_t>(value << 4));
    }
}

void ExpanderLink::pulse(bool rs, std::uint8_t lines) {
    const wire::PinMask port = wiring_.portFor(lines, {.rs = rs});
    if (rs_ != rs) {
        push(port);  // RS must settle before E rises
        rs_ = rs;
    }
    push(wiring_.portFor(lines, {.rs = rs, .enable = true}));
    push(port);  // the controller latches on E's falling edge
}

void ExpanderLink::push(wire::PinMask pins) {
    const auto port = static_cast<wire::PinMask>(pins | state_.kept);
    for (std::size_t byte = 0; byte < traits_.portBytes; ++byte) {
        bytes_.push_back(static_cast<std::uint8_t>(port >> (8 * byte)));
    }
}

std::vector<std::uint8_t> ExpanderLink::take() {
    return std::exchange(bytes_, {});
}

std::size_t ExpanderLink::dataFitting(std::size_t budget) const {
    // E high and low for each pulse, and one port value for RS to settle first.
    const std::size_t perByte = 2 * pulsesPerByte() * traits_.portBytes;
    if (traits_.lead) {
        --budget;  // the lead goes in every transaction
    }
    const std::size_t used = bytes_.size() + (rs_ == true ? 0 : traits_.portBytes);
    return budget > used ? (budget - used) / perByte : 0;
}

// Each pulse E high and E low; RS settles once on the way in and once on the
// way back.
Link::Costs ExpanderLink::costs() const {
    const std::size_t byte = 2 * pulsesPerByte() * traits_.portBytes;
    return {.character = byte,
            .instruction = byte + traits_.portBytes,
            .backToData = traits_.portBytes};
}

// A port's bytes may be cut anywhere: a bridge's limit is kept.
BusResult ExpanderLink::flush() {
    const std::vector<std::uint8_t> bytes = take();
    return bus_.send(address_, bytes, traits_.lead, traits_.portBytes);
}

BusResult ExpanderLink::direct(bool reading) {
    if (BusResult sent = flush(); !sent) {
        return sent;
    }
    const auto directions =
        static_cast<wire::PinMask>(state_.directions | (reading ? wiring_.dataMask() : 0));
    std::vector<std::uint8_t> transaction{*traits_.directions};
    for (std::size_t byte = 0; byte < traits_.portBytes; ++byte) {
        transaction.push_back(static_cast<std::uint8_t>(directions >> (8 * byte)));
    }
    reading_ = reading;
    return bus_.write(address_, transaction);
}

BusResult ExpanderLink::setUp() {
    rs_.reset();
    reading_ = false;
    state_ = {};
    return traits_.setUp ? traits_.setUp(bus_, address_, board_, state_) : BusResult{};
}

ControllerReader* ExpanderLink::reader() {
    return (traits_.readsPins || traits_.pins) && wiring_.rw ? &reader_ : nullptr;
}

// One register, a byte (on a 4-bit interface a nibble) per E pulse: with rs
// low the busy flag and the counter, with rs high the RAM at the counter
// (which moves it on).
BusResult ExpanderLink::PinReader::read(bool rs, std::uint8_t& value) {
    const wire::Wiring& w = link_.wiring_;
    const ExpanderTraits& traits = link_.traits_;
    // Where the pins are read through registers, D4-D7 are inputs before RW
    // goes high: the expander never drives against the controller.
    if (traits.directions && !link_.reading_) {
        if (BusResult directed = link_.direct(true); !directed) {
            return directed;
        }
    }
    link_.rs_.reset();                   // RW goes high; a write after the read sets RS again
    link_.push(w.readPort({.rs = rs}));  // RS and RW settle before E rises
    std::uint8_t halves[2] = {};
    for (std::uint8_t& half : std::span(halves, link_.pulsesPerByte())) {
        link_.push(w.readPort({.rs = rs, .enable = true}));
        if (BusResult sent = link_.flush(); !sent) {
            return sent;
        }
        std::uint8_t pins[2] = {};
        const std::span<std::uint8_t> port(pins, traits.portBytes);
        BusResult got = traits.pins ? readFrom(link_.bus_, link_.address_, *traits.pins, port)
                                    : link_.bus_.read(link_.address_, port);
        if (!got) {
            return got;
        }
        half = w.dataLines(static_cast<wire::PinMask>(pins[0] | pins[1] << 8));
        link_.push(w.readPort({.rs = rs}));  // E falls while RW is still high
    }
    value =
        w.eightBit() ? halves[0] : static_cast<std::uint8_t>((halves[0] & 0xF0) | halves[1] >> 4);
    return {};
}

void ExpanderLink::PinReader::instruction(std::uint8_t value) {
    // E is low: D4-D7 may drive again while RW is still high. A failure here
    // shows at the next flush, as a write's would.
    if (link_.reading_) {
        link_.direct(false);
    }
    for (std::size_t half = 0; half < link_.pulsesPerByte(); ++half) {
        link_.rs_.reset();  // RW may still be high
        link_.pulse(false, static_cast<std::uint8_t>(value << (4 * half)));
    }
    link_.rs_.reset();
}

// The port back to writing (RW low, E low). RS is set again by the next write
// as after any read.
BusResult ExpanderLink::PinReader::finish() {
    link_.push(link_.wiring_.port(0, {}));
    link_.rs_.reset();
    return link_.reading_ ? link_.direct(false) : link_.flush();
}

}  // namespace morvane
