// The controllers with their own I2C interface: how each is initialised and how
// long each step takes, and where its lines start. The five operations'
// addresses are the HD44780's (0 and 64 the first and second lines' starts, 20
// and 84 a 20x4's third and fourth): each controller puts them where its own
// lines start, and the shadow keeps them as the operations see them.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "morvane/finding/settings.h"
#include "morvane/kinds/controller.h"

namespace morvane {

// One instruction and how long the controller needs before the next.
struct TimedInstruction {
    std::uint8_t instruction;
    std::chrono::microseconds wait;
};

class ControlByteController : public Controller {
public:
    const Lines& lines() const override;
    BusResult initialise(Link& link, bool afterRead, const Settings& settings,
                         const Transmit& transmit) const override;
    std::chrono::microseconds clear(Link& link) const override;
    void moveTo(Link& link, std::uint8_t address) const override;
    void cursor(Link& link, bool on) const override;
    void entryMode(Link& link) const override;
    // The clear's: the initialisation pays its own longer waits inside it.
    std::chrono::microseconds longestWait() const override { return clearTime(); }
    // Never asked: these are not read back.
    ControllerCheck check(ControllerReader&, const Shadow&) const override {
        return {{}, Found::agrees};
    }

    // The initialisation, an instruction a write, with the wait each needs.
    virtual std::vector<TimedInstruction> initialisation(const Settings& settings) const = 0;
    // The controller's DDRAM address for one of the operations'.
    virtual std::uint8_t address(std::uint8_t operationAddress) const = 0;
    virtual std::chrono::microseconds clearTime() const = 0;
};

// An ST7032i or an AiP31068 at 0x3E: neither can be read, so they are not told
// apart; the ST7032's initialisation (its second instruction table, booster,
// follower and contrast) reaches an AiP31068 as harmless moves.
const ControlByteController& st7032();
// A US2066 (or SSD1311) character OLED, set to four lines at 0x00, 0x20, 0x40
// and 0x60: a two-line glass shows the first two.
const ControlByteController& us2066();

}  // namespace morvane
