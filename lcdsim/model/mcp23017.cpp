#include "lcdsim/model/mcp23017.h"

namespace lcd {

using namespace wire::mcp23017;

namespace {

wire::PinMask bothPorts(std::uint8_t a, std::uint8_t b) {
    return static_cast<wire::PinMask>(a | b << 8);
}

}  // namespace

void Mcp23017::powerOn() {
    for (auto& port : registers_) {
        port.fill(0);
        port[static_cast<int>(Kind::iodir)] = kIodirAtPowerOn;
    }
    pointer_ = 0;
    interruptClearingReads_ = 0;
}

std::uint8_t Mcp23017::reg(Kind kind, Port port) const {
    // One IOCON serves both ports.
    const Port held = kind == Kind::iocon ? Port::a : port;
    return registers_[static_cast<int>(held)][static_cast<int>(kind)];
}

std::uint8_t& Mcp23017::at(Kind kind, Port port) {
    const Port held = kind == Kind::iocon ? Port::a : port;
    return registers_[static_cast<int>(held)][static_cast<int>(kind)];
}

void Mcp23017::write(std::span<const std::uint8_t> transaction,
                     const std::function<void()>& outputsChanged) {
    if (transaction.empty()) {
        return;
    }
    pointer_ = transaction[0];
    for (const std::uint8_t value : transaction.subspan(1)) {
        // A write to GPIO goes to OLAT; INTF and INTCAP are read-only, and an
        // address with no register takes nothing.
        if (const auto target = registerAt(pointer_, bank1());
            target && target->kind != Kind::intf && target->kind != Kind::intcap) {
            const Kind kind = target->kind == Kind::gpio ? Kind::olat : target->kind;
            at(kind, target->port) = kind == Kind::iocon ? (value & kIoconImplemented) : value;
            if (kind == Kind::olat || kind == Kind::iodir || kind == Kind::gppu) {
                outputsChanged();
            }
        }
        advance();
    }
}

std::uint8_t Mcp23017::read(wire::PinMask driven, wire::PinMask drivenMask) {
    std::uint8_t value = 0;
    if (const auto source = registerAt(pointer_, bank1())) {
        if (source->kind == Kind::gpio) {
            const wire::PinMask outside = static_cast<wire::PinMask>(
                (driven & drivenMask) |
                (bothPorts(reg(Kind::gppu, Port::a), reg(Kind::gppu, Port::b)) & ~drivenMask));
            const wire::PinMask pins = static_cast<wire::PinMask>(
                (bothPorts(reg(Kind::olat, Port::a), reg(Kind::olat, Port::b)) & ~inputs()) |
                ((outside ^ bothPorts(reg(Kind::ipol, Port::a), reg(Kind::ipol, Port::b))) &
                 inputs()));
            value = static_cast<std::uint8_t>(source->port == Port::b ? pins >> 8 : pins);
        } else {
            value = reg(source->kind, source->port);
        }
        if (source->kind == Kind::gpio || source->kind == Kind::intcap) {
            ++interruptClearingReads_;
        }
    }
    advance();
    return value;
}

wire::PinMask Mcp23017::inputs() const {
    return bothPorts(reg(Kind::iodir, Port::a), reg(Kind::iodir, Port::b));
}

wire::PinMask Mcp23017::levels() const {
    const wire::PinMask latch = bothPorts(reg(Kind::olat, Port::a), reg(Kind::olat, Port::b));
    const wire::PinMask pullUps = bothPorts(reg(Kind::gppu, Port::a), reg(Kind::gppu, Port::b));
    return static_cast<wire::PinMask>((latch & ~inputs()) | (pullUps & inputs()));
}

// Sequential mode steps on after each byte and rolls over to 0 after the map's
// last register. Byte mode holds the pointer, except that in BANK=0 it toggles
// between the A and B register of a pair (DS20001952, 3.2.1).
void Mcp23017::advance() {
    const std::uint8_t last = bank1() ? kLastBank1Address : kLastBank0Address;
    if (!(iocon() & kSeqop)) {
        pointer_ = pointer_ >= last ? 0 : static_cast<std::uint8_t>(pointer_ + 1);
    } else if (!bank1() && pointer_ <= last) {
        pointer_ ^= 1;
    }
}

}  // namespace lcd
