// A model of the HD44780U as its datasheet describes it: what it does with each
// write it latches, and what it gives on each read. Reads go through the data
// register, as on the chip: a data write passes through it into RAM (and stays
// there); an address set, a cursor shift and each data read load it from RAM at
// the counter. So a data read right after a write gives the byte written, not
// the RAM under the counter. Timing is not modelled: every instruction
// completes at once.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "lcdsim/model/geometry.h"

namespace lcd {

struct CursorView {
    std::optional<int> row;  // empty when the address counter is outside the glass
    std::optional<int> column;
    bool underline = false;
    bool blink = false;
};

class Controller {
public:
    Controller() { powerOn(); }

    // The state after the internal reset at power-on: 8-bit interface, one line,
    // display off, cleared, address counter 0, incrementing.
    void powerOn();

    // One falling edge of E with RW low. dataLines holds D7..D0; in 4-bit mode
    // only D7..D4 are read.
    void latch(bool rs, std::uint8_t dataLines);
    // What the controller drives on D7..D0 while E is high with RW high: with RS
    // low the busy flag (never set: the model completes at once) and the address
    // counter, with RS high the data register. In 4-bit mode D7..D4 carry the
    // high nibble on the first pulse, the low nibble on the second.
    std::uint8_t output(bool rs) const;
    // E's falling edge ending a read; a whole data read moves the counter and
    // loads the data register from RAM there.
    void endRead(bool rs);

    // Called with each completed write: an instruction (rs false) or a data byte.
    std::function<void(bool rs, std::uint8_t value)> onWrite;

    // Character codes the glass shows, one string per row.
    std::vector<std::string> rows(Geometry geometry) const;
    CursorView cursor(Geometry geometry) const;
    bool displayOn() const { return displayOn_; }
    std::uint8_t addressCounter() const { return address_; }
    bool fourBit() const { return !eightBit_; }
    bool twoLines() const { return twoLines_; }
    // Controllers with four lines of 20 (US2066 with NW set): lines at 0x00, 0x20,
    // 0x40 and 0x60, the counter running on through the addresses between them.
    void setFourLines(bool fourLines) { fourLines_ = fourLines; }
    bool fourLines() const { return fourLines_; }
    // The eight rows of a CGRAM character, 5 dots each in the low bits.
    std::array<std::uint8_t, 8> cgramGlyph(int index) const;

private:
    void execute(bool rs, std::uint8_t value);
    void instruction(std::uint8_t value);
    void writeData(std::uint8_t value);
    std::uint8_t readValue(bool rs) const;
    void clear();
    void moveAddress(bool increment);
    // The data register takes the RAM byte at the counter.
    void loadDataRegister();
    void shiftDisplay(bool left);
    // The DDRAM address a glass cell shows; empty where no common is driven.
    std::optional<std::uint8_t> cellAddress(Geometry geometry, int row, int column) const;

    std::array<std::uint8_t, 128> ddram_{};
    std::array<std::uint8_t, 64> cgram_{};
    std::uint8_t address_ = 0;
    std::uint8_t dataRegister_ = ' ';
    bool addressInCgram_ = false;
    int displayShift_ = 0;  // positions the content has moved left
    bool increment_ = true;
    bool shiftOnWrite_ = false;
    bool displayOn_ = false;
    bool cursorOn_ = false;
    bool blinkOn_ = false;
    bool eightBit_ = true;
    bool twoLines_ = false;
    bool fourLines_ = false;
    std::optional<std::uint8_t> pendingHighNibble_;  // a write's, or a read's first half
};

}  // namespace lcd
