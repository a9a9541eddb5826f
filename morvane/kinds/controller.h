// What differs from one kind of controller to another, asked by the display and
// its shadow: the initialisation and its waits, each operation's instructions,
// where its lines start in its RAM, and how it is checked by reading it back.
// Each controller is one implementation (morvane/kinds/hd44780_controller.h).
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>

#include "morvane/buses/bus.h"
#include "morvane/finding/settings.h"
#include "morvane/kinds/link.h"

namespace morvane {

class Shadow;

// What a check of the controller against what it should show found.
enum class Found {
    agrees,        // in step, and showing what this program asked for
    otherProgram,  // in step, showing something else: another program wrote to it
    lost,          // a power cut or a lost nibble: to be initialised and shown again
};

struct ControllerCheck {
    BusResult result;  // a bus that failed on the way
    Found found = Found::agrees;
};

class Controller {
public:
    // The two lines of display RAM as the operations' addresses see them: 0 is
    // the first line's start, 64 the second's.
    struct Lines {
        std::array<std::uint8_t, 2> starts;
        std::uint8_t length;       // characters each line's RAM holds
        std::uint8_t addressMask;  // the addresses the counter takes
    };

    // Sends what is built, then owes the controller settle before the next transaction.
    using Transmit = std::function<BusResult(std::chrono::microseconds settle)>;

    virtual ~Controller() = default;

    virtual const Lines& lines() const = 0;

    // From any state to two lines, display on, cleared, counting up; the last
    // wait is owed to the next operation. afterRead: the controller has just
    // been read back, and is idle in step with its interface. settings: what the
    // controller takes of them (an ST7032i its contrast).
    virtual BusResult initialise(Link& link, bool afterRead, const Settings& settings,
                                 const Transmit& transmit) const = 0;

    // Each builds its instructions on link and says the wait owed after them.
    virtual std::chrono::microseconds clear(Link& link) const = 0;
    virtual void moveTo(Link& link, std::uint8_t address) const = 0;
    virtual void cursor(Link& link, bool on) const = 0;
    // The longest wait an operation owes: a fork's child owes it, not knowing
    // what its parent's last operation was.
    virtual std::chrono::microseconds longestWait() const = 0;
    // What an initialisation leaves of the entry mode, as the shadow restores it.
    virtual void entryMode(Link& link) const = 0;
    // An address set to any cell of the lines lands where counting on from an
    // earlier cell would, so that a print may move past cells it need not write.
    virtual bool addressesAsCounted() const { return true; }

    // Reads the controller back, as its datasheet allows, and compares it with
    // what shadow holds, leaving it as it was unless it is lost. An HD44780
    // reads back only its busy flag, its counter and its RAM, so a power cut is
    // told by what the power-on reset leaves whatever the interface's width:
    // one-line mode (function set 8 bits, one line, 5x8 dots; display off), in
    // which the counter steps on from 0x27 to 0x28, where in the two lines
    // the initialisation sets it goes to 0x40 (HD44780U datasheet, "Reset
    // Function" and "Cursor or Display Shift"). A cursor shift moves it there
    // and back without touching the RAM or the display's shift. On a 4-bit
    // interface the reset's 8-bit interface shows sooner: out of step.
    virtual ControllerCheck check(ControllerReader& reader, const Shadow& shadow) const = 0;
};

}  // namespace morvane
