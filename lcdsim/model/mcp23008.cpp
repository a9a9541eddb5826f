#include "lcdsim/model/mcp23008.h"

namespace lcd {

using namespace wire::mcp23008;

void Mcp23008::powerOn() {
    registers_.fill(0);
    registers_[kIodir] = kIodirAtPowerOn;
    pointer_ = 0;
    interruptClearingReads_ = 0;
}

void Mcp23008::write(std::span<const std::uint8_t> transaction,
                     const std::function<void()>& outputsChanged) {
    if (transaction.empty()) {
        return;
    }
    pointer_ = transaction[0];
    for (const std::uint8_t value : transaction.subspan(1)) {
        const std::uint8_t target = pointer_ == kGpio ? kOlat : pointer_;
        // INTF and INTCAP are read-only; addresses past OLAT hold nothing.
        if (target < kRegisterCount && target != kIntf && target != kIntcap) {
            registers_[target] = target == kIocon ? (value & kIoconImplemented) : value;
            if (target == kOlat || target == kIodir || target == kGppu) {
                outputsChanged();
            }
        }
        advance();
    }
}

std::uint8_t Mcp23008::read(wire::PinMask driven, wire::PinMask drivenMask) {
    std::uint8_t value = 0;
    if (pointer_ == kGpio || pointer_ == kIntcap) {
        ++interruptClearingReads_;
    }
    if (pointer_ == kGpio) {
        const std::uint8_t inputs = registers_[kIodir];
        const std::uint8_t outside =
            static_cast<std::uint8_t>((driven & drivenMask) | (registers_[kGppu] & ~drivenMask));
        value = static_cast<std::uint8_t>((registers_[kOlat] & ~inputs) |
                                          ((outside ^ registers_[kIpol]) & inputs));
    } else if (pointer_ < kRegisterCount) {
        value = registers_[pointer_];
    }
    advance();
    return value;
}

wire::PinMask Mcp23008::levels() const {
    const std::uint8_t inputs = registers_[kIodir];
    return static_cast<std::uint8_t>((registers_[kOlat] & ~inputs) | (registers_[kGppu] & inputs));
}

// With SEQOP clear the pointer steps on after each byte, from OLAT back to IODIR.
void Mcp23008::advance() {
    if (!(registers_[kIocon] & kSeqop)) {
        pointer_ = pointer_ + 1 >= kRegisterCount ? 0 : pointer_ + 1;
    }
}

}  // namespace lcd
