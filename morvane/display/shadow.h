// What the display should show: what the program asked for, whether or not the
// bus took it. The controller's display RAM, its address counter, the cursor,
// display on and the entry mode, as the library leaves them (two lines,
// incrementing), so that an initialised controller can be brought back to it.
// Each cell is known to be on the display, or not: a print need not send again
// what a known cell already holds.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "morvane/kinds/controller.h"
#include "morvane/kinds/hd44780_controller.h"
#include "morvane/kinds/link.h"

namespace morvane {

class Shadow {
public:
    // In two-line mode the counter runs through these many cells (0x00-0x27,
    // then 0x40-0x67, then 0x00 again); from any other address it reaches
    // them within kIntoTheCells characters.
    static constexpr std::size_t kCells = 80;
    static constexpr std::size_t kIntoTheCells = 24;

    // As an initialisation, or Clear display, leaves the controller: blank,
    // the counter at 0; an initialisation also switches the cursor off, and
    // leaves every cell unknown until written.
    void initialise();
    void clear();
    void moveTo(std::uint8_t address);
    // A character at the counter, which moves on as the controller's does in
    // two-line mode: from the end of one line to the start of the other. The
    // cell is then known.
    void write(std::uint8_t character);
    void cursor(bool on) { cursorOn_ = on; }

    std::uint8_t counter() const { return counter_; }
    // Where the counter goes after a data write or read at address, as the
    // controller's does: on by one, from the end of one line to the start of the other.
    std::uint8_t after(std::uint8_t address) const;
    bool cursorOn() const { return cursorOn_; }
    // The display RAM's byte at address; empty where the controller has none
    // (on an HD44780, 0x28-0x3F and 0x68-0x7F in two-line mode).
    std::optional<std::uint8_t> at(std::uint8_t address) const;
    // Nothing asked for since an initialisation.
    bool initial() const;

    // Whether the display is known to hold at address what the shadow does.
    bool known(std::uint8_t address) const;
    // Every cell unknown: another program may have written, or the module may
    // hold anything.
    void forget() { known_.fill(false); }
    // Every cell known: the display was just brought to this state.
    void shown() { known_.fill(true); }

    // The instructions and data that bring a controller just initialised to
    // this state: each line's text, the entry mode, display and cursor, the counter,
    // each as controller builds it (the lines as the operations' addresses see them).
    void restore(Link& link, const Controller& controller) const;

private:
    bool inRam(std::uint8_t address) const;

    // The lines as the operations see them, every controller's (the HD44780's).
    const Controller* controller_ = &hd44780();
    std::array<std::uint8_t, 128> ddram_ = blankRam();
    std::array<bool, 128> known_{};
    std::uint8_t counter_ = 0;
    bool cursorOn_ = false;

    static constexpr std::array<std::uint8_t, 128> blankRam() {
        std::array<std::uint8_t, 128> ram{};
        ram.fill(' ');
        return ram;
    }
};

}  // namespace morvane
