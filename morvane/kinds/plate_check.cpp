#include "morvane/kinds/plate_check.h"

#include "morvane/kinds/enable_pulses.h"
#include "wire/mcp23017.h"

namespace morvane {

namespace {

namespace mcp17 = wire::mcp23017;

// Port B's registers, in the map the chip is in.
struct PortB {
    std::uint8_t iodir, ipol, gppu, gpio, olat;
};

PortB portB(bool bank1) {
    const auto at = [bank1](mcp17::Kind kind) {
        return bank1 ? mcp17::bank1Address(kind, mcp17::Port::b)
                     : mcp17::bank0Address(kind, mcp17::Port::b);
    };
    return {at(mcp17::Kind::iodir), at(mcp17::Kind::ipol), at(mcp17::Kind::gppu),
            at(mcp17::Kind::gpio), at(mcp17::Kind::olat)};
}

// One register: written alone, or pointed at and read.
BusResult put(Bus& bus, std::uint8_t address, std::uint8_t which, std::uint8_t value) {
    const std::uint8_t bytes[] = {which, value};
    return bus.write(address, bytes);
}

BusResult get(Bus& bus, std::uint8_t address, std::uint8_t which, std::uint8_t& value) {
    const std::uint8_t pointer[] = {which};
    if (BusResult written = bus.write(address, pointer); !written) {
        return written;
    }
    std::uint8_t read[1] = {};
    BusResult result = bus.read(address, read);
    value = read[0];
    return result;
}

std::uint8_t portBByte(wire::PinMask pins) {
    return static_cast<std::uint8_t>(pins >> 8);
}

}  // namespace

PlateCheck checkPlate(Bus& bus, std::uint8_t address, bool bank1, const wire::Wiring& wiring) {
    const PortB b = portB(bank1);
    std::uint8_t iodir = 0, ipol = 0, gppu = 0, olat = 0;
    for (auto [which, value] :
         {std::pair{b.iodir, &iodir}, {b.ipol, &ipol}, {b.gppu, &gppu}, {b.olat, &olat}}) {
        if (BusResult read = get(bus, address, which, *value); !read) {
            return {read};
        }
    }
    const std::uint8_t rs = portBByte(wiring.rs), rw = portBByte(wiring.rw),
                       e = portBByte(wiring.enable), data = portBByte(wiring.dataMask());
    const auto control = static_cast<std::uint8_t>(rs | rw | e);
    // Outputs keep their levels: RS, RW and E are driven only where they are
    // inputs (as at power-on), or all three outputs with E low, as a plate's
    // set-up (this library's, its own software's, or this check's) leaves them.
    // Anything else is another board's load.
    const auto drivenControl = static_cast<std::uint8_t>(~iodir & control);
    const bool setUpAsAPlate = drivenControl == control && !(olat & e);
    if (drivenControl && !setUpAsAPlate) {
        return {};
    }
    const auto low = static_cast<std::uint8_t>(olat & ~control);
    const auto checking = static_cast<std::uint8_t>((iodir | data) & ~control);
    // RS, RW and E latched low before they drive; D4-D7 inputs, pulled up.
    for (auto [which, value] : {std::pair{b.olat, low},
                                {b.gppu, static_cast<std::uint8_t>(gppu | data)},
                                {b.iodir, checking}}) {
        if (BusResult written = put(bus, address, which, value); !written) {
            return {written};
        }
    }
    const PulsesSeen seen = pulseEnable([&](bool enable, bool& dataHigh) {
        const auto step = static_cast<std::uint8_t>(low | rw | (enable ? e : 0));
        std::uint8_t pins = 0;
        if (BusResult r = put(bus, address, b.olat, step); !r) {
            return r;
        }
        if (BusResult r = get(bus, address, b.gpio, pins); !r) {
            return r;
        }
        pins ^= static_cast<std::uint8_t>(ipol & data);  // D4-D7, inputs, read through IPOLB
        dataHigh = (pins & data) == data;
        return BusResult{};
    });
    if (!seen.result) {
        return {seen.result};
    }
    if (BusResult r = put(bus, address, b.olat, low); !r) {  // RW low again
        return {r};
    }
    PlateCheck check{{}, seen.displayAnswers};
    if (!check.displayAnswers) {
        // Back as found: RS, RW and E stop driving where they were inputs, the
        // latch comes back before the outputs that drive it.
        for (auto [which, value] :
             {std::pair{b.iodir, static_cast<std::uint8_t>(checking | (iodir & control))},
              {b.olat, olat},
              {b.gppu, gppu},
              {b.iodir, iodir}}) {
            if (BusResult written = put(bus, address, which, value); !written) {
                return {written};
            }
        }
    }
    return check;
}

}  // namespace morvane
