// Drives a module model through its backpack's port as a driver would, without
// the driver library, so that the model's tests stand on their own. Each write
// is one E pulse a nibble, the port set up with E low first; on a PCF8574 each
// port value is a transaction of its own, on an MCP23008 one operation's values
// stream into OLAT in one transaction (after IOCON.SEQOP and the outputs are set),
// on the MCP23017 plate each value's port B goes to OLATB in a transaction of its
// own (after port B's pins are made outputs: setUpPlate).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "lcdsim/model/module.h"
#include "wire/hd44780.h"
#include "wire/mcp23008.h"
#include "wire/mcp23017.h"
#include "wire/wiring.h"

namespace testing_support {

class PortDriver {
public:
    explicit PortDriver(lcd::Module& module) : PortDriver(module, module.board().wiring) {}
    // Bytes for another wiring than the module's, as a driver told the wrong one sends.
    PortDriver(lcd::Module& module, const wire::Wiring& wiring) : module_(module), w_(wiring) {}

    void nibble(bool rs, std::uint8_t value) {
        std::vector<wire::PinMask> ports;
        addNibble(ports, rs, value);
        send(ports);
    }
    void write(bool rs, std::uint8_t value) {
        std::vector<wire::PinMask> ports;
        addNibble(ports, rs, value >> 4);
        addNibble(ports, rs, value & 0x0F);
        send(ports);
    }
    void command(std::uint8_t value) { write(false, value); }
    void text(std::string_view text) {
        for (const char c : text) {
            write(true, static_cast<std::uint8_t>(c));
        }
    }
    // The three wake-ups, then 4-bit mode with two lines.
    void startFourBit() {
        using namespace wire::hd44780;
        for (int i = 0; i < 3; ++i) {
            nibble(false, kWakeNibble);
        }
        nibble(false, kFourBitNibble);
        command(kFunctionSet | kTwoLines);
    }
    // Initialisation by instruction: 4-bit, two lines, display on, cleared, incrementing.
    void initialise() {
        using namespace wire::hd44780;
        startFourBit();
        command(kDisplayControl | kDisplayOn);
        command(kClearDisplay);
        command(kEntryModeSet | kEntryIncrement);
    }
    // The plate's port B all outputs but for D4-D7 while reading; port A as it is.
    void setUpPlate(bool reading = false) {
        const auto inputs = static_cast<std::uint8_t>(reading ? w_.dataMask() >> 8 : 0);
        module_.receive(std::vector<std::uint8_t>{wire::mcp23017::kIodirB, inputs});
    }
    // One byte read in two nibbles with RW high, through a PCF8574's pins or the
    // plate's GPIOB.
    std::uint8_t read(bool rs) {
        const bool plate = module_.board().expander == wire::Expander::mcp23017;
        if (plate) {
            setUpPlate(true);  // D4-D7 inputs before RW goes high
        }
        std::uint8_t value = 0;
        put(w_.readPort({.rs = rs}));
        for (int half = 0; half < 2; ++half) {
            put(w_.readPort({.rs = rs, .enable = true}));
            value = static_cast<std::uint8_t>(value << 4 | w_.nibble(sample()));
            put(w_.readPort({.rs = rs}));
        }
        put(w_.port(0, {.rs = rs}));
        if (plate) {
            setUpPlate();
        }
        return value;
    }

private:
    void put(wire::PinMask port) {
        if (module_.board().expander == wire::Expander::mcp23017) {
            module_.receive(std::vector<std::uint8_t>{wire::mcp23017::kOlatB,
                                                      static_cast<std::uint8_t>(port >> 8)});
            return;
        }
        module_.portWrite(static_cast<std::uint8_t>(port));
    }
    wire::PinMask sample() {
        if (module_.board().expander == wire::Expander::mcp23017) {
            module_.receive(std::vector<std::uint8_t>{wire::mcp23017::kGpioB});
            return static_cast<wire::PinMask>(module_.portRead() << 8);
        }
        return module_.portRead();
    }
    void addNibble(std::vector<wire::PinMask>& ports, bool rs, std::uint8_t value) const {
        const auto nibble = static_cast<std::uint8_t>(value & 0x0F);
        ports.push_back(w_.port(nibble, {.rs = rs}));
        ports.push_back(w_.port(nibble, {.rs = rs, .enable = true}));
        ports.push_back(w_.port(nibble, {.rs = rs}));
    }
    void send(const std::vector<wire::PinMask>& ports) {
        if (module_.board().expander == wire::Expander::mcp23008) {
            std::vector<std::uint8_t> transaction{wire::mcp23008::kOlat};
            transaction.insert(transaction.end(), ports.begin(), ports.end());
            module_.receive(transaction);
            return;
        }
        for (const wire::PinMask port : ports) {
            put(port);
        }
    }

    lcd::Module& module_;
    wire::Wiring w_;
};

}  // namespace testing_support
