// The controller's side of the HD44780 instruction set, read from the
// datasheet's instruction table on its own. It does not use wire/hd44780.h, the
// driver's names for the same instructions, on purpose: the model is the check
// on what the driver sends, and a constant that is wrong in one shared header
// would be wrong at both ends of the bus and pass unseen.
#include "lcdsim/model/controller.h"

namespace lcd {

namespace {

// An instruction (D7..D0, RS low) is told by its highest set bit.
constexpr std::uint8_t kSetDdramAddress = 0x80;
constexpr std::uint8_t kSetCgramAddress = 0x40;
constexpr std::uint8_t kFunctionSet = 0x20;
constexpr std::uint8_t kCursorOrDisplayShift = 0x10;
constexpr std::uint8_t kDisplayControl = 0x08;
constexpr std::uint8_t kEntryModeSet = 0x04;
constexpr std::uint8_t kReturnHome = 0x02;
constexpr std::uint8_t kClearDisplay = 0x01;

// The flags below that bit.
constexpr std::uint8_t kEightBitInterface = 0x10;  // function set: DL
constexpr std::uint8_t kTwoLines = 0x08;           // function set: N
constexpr std::uint8_t kShiftDisplay = 0x08;       // shift: S/C (else the cursor moves)
constexpr std::uint8_t kShiftRight = 0x04;         // shift: R/L
constexpr std::uint8_t kDisplayOn = 0x04;          // display control: D
constexpr std::uint8_t kCursorOn = 0x02;           // display control: C
constexpr std::uint8_t kBlinkOn = 0x01;            // display control: B
constexpr std::uint8_t kIncrement = 0x02;          // entry mode: I/D
constexpr std::uint8_t kShiftOnWrite = 0x01;       // entry mode: S

// Addresses: 7 bits of DDRAM, 6 of CGRAM (eight characters of eight rows).
constexpr std::uint8_t kDdramMask = 0x7F;
constexpr std::uint8_t kCgramMask = 0x3F;

constexpr int kTwoLineLength = 40;  // 0x00-0x27 and 0x40-0x67
constexpr int kOneLineLength = 80;  // 0x00-0x4F
constexpr std::uint8_t kSecondLine = 0x40;
constexpr int kFourLineStride = 0x20;  // four lines: 0x00, 0x20, 0x40, 0x60
constexpr std::uint8_t kFirstLineEnd = kTwoLineLength - 1;
constexpr std::uint8_t kSecondLineEnd = kSecondLine + kTwoLineLength - 1;

}  // namespace

void Controller::powerOn() {
    ddram_.fill(' ');
    cgram_.fill(0);
    address_ = 0;
    addressInCgram_ = false;
    displayShift_ = 0;
    increment_ = true;
    shiftOnWrite_ = false;
    displayOn_ = cursorOn_ = blinkOn_ = false;
    eightBit_ = true;
    twoLines_ = false;
    fourLines_ = false;
    pendingHighNibble_.reset();
    loadDataRegister();  // DDRAM 0's blank
}

void Controller::latch(bool rs, std::uint8_t dataLines) {
    if (eightBit_) {
        execute(rs, dataLines);
        return;
    }
    const std::uint8_t nibble = dataLines >> 4;
    if (!pendingHighNibble_) {
        pendingHighNibble_ = nibble;
        return;
    }
    const std::uint8_t value = static_cast<std::uint8_t>(*pendingHighNibble_ << 4 | nibble);
    pendingHighNibble_.reset();
    execute(rs, value);
}

// The interface's nibble phase is one for writes and reads alike, as on the chip:
// a read's first half stands where a write's high nibble would.
std::uint8_t Controller::output(bool rs) const {
    const std::uint8_t value = readValue(rs);
    if (eightBit_) {
        return value;
    }
    return pendingHighNibble_ ? static_cast<std::uint8_t>(value << 4) : value & 0xF0;
}

void Controller::endRead(bool rs) {
    if (!eightBit_) {
        if (!pendingHighNibble_) {
            pendingHighNibble_ = 0;
            return;
        }
        pendingHighNibble_.reset();
    }
    if (rs) {
        moveAddress(increment_);
        loadDataRegister();
    }
}

std::uint8_t Controller::readValue(bool rs) const {
    if (!rs) {
        return address_ & (addressInCgram_ ? kCgramMask : kDdramMask);
    }
    return dataRegister_;
}

void Controller::loadDataRegister() {
    dataRegister_ = addressInCgram_ ? cgram_[address_ & kCgramMask] : ddram_[address_ & kDdramMask];
}

void Controller::execute(bool rs, std::uint8_t value) {
    if (rs) {
        writeData(value);
    } else {
        instruction(value);
    }
    if (onWrite) {
        onWrite(rs, value);
    }
}

void Controller::instruction(std::uint8_t value) {
    if (value & kSetDdramAddress) {
        address_ = value & kDdramMask;
        addressInCgram_ = false;
        loadDataRegister();
    } else if (value & kSetCgramAddress) {
        address_ = value & kCgramMask;
        addressInCgram_ = true;
        loadDataRegister();
    } else if (value & kFunctionSet) {
        const bool eightBit = value & kEightBitInterface;
        if (eightBit_ != eightBit) {
            pendingHighNibble_.reset();
        }
        eightBit_ = eightBit;
        twoLines_ = value & kTwoLines;
    } else if (value & kCursorOrDisplayShift) {
        const bool right = value & kShiftRight;
        if (value & kShiftDisplay) {
            shiftDisplay(!right);
        } else {
            moveAddress(right);
            if (!addressInCgram_) {
                loadDataRegister();  // a read may follow it in DDRAM only
            }
        }
    } else if (value & kDisplayControl) {
        displayOn_ = value & kDisplayOn;
        cursorOn_ = value & kCursorOn;
        blinkOn_ = value & kBlinkOn;
    } else if (value & kEntryModeSet) {
        increment_ = value & kIncrement;
        shiftOnWrite_ = value & kShiftOnWrite;
    } else if (value & kReturnHome) {
        address_ = 0;
        addressInCgram_ = false;
        displayShift_ = 0;
    } else if (value & kClearDisplay) {
        clear();
    }
}

void Controller::clear() {
    ddram_.fill(' ');
    address_ = 0;
    addressInCgram_ = false;
    displayShift_ = 0;
    increment_ = true;
}

// The byte passes through the data register, which keeps it.
void Controller::writeData(std::uint8_t value) {
    dataRegister_ = value;
    if (addressInCgram_) {
        cgram_[address_ & kCgramMask] = value;
    } else {
        ddram_[address_ & kDdramMask] = value;
        if (shiftOnWrite_) {
            shiftDisplay(increment_);
        }
    }
    moveAddress(increment_);
}

void Controller::moveAddress(bool increment) {
    if (addressInCgram_) {
        address_ = (address_ + (increment ? 1 : -1)) & kCgramMask;
        return;
    }
    if (fourLines_) {
        address_ = (address_ + (increment ? 1 : -1)) & kDdramMask;
        return;
    }
    if (!twoLines_) {
        address_ = static_cast<std::uint8_t>((address_ + (increment ? 1 : kOneLineLength - 1)) %
                                             kOneLineLength);
        return;
    }
    // In two-line mode the counter runs from the end of one line to the start of the other.
    if (increment) {
        address_ = address_ == kFirstLineEnd    ? kSecondLine
                   : address_ == kSecondLineEnd ? 0x00
                                                : (address_ + 1) & kDdramMask;
    } else {
        address_ = address_ == kSecondLine ? kFirstLineEnd
                   : address_ == 0x00      ? kSecondLineEnd
                                           : (address_ - 1) & kDdramMask;
    }
}

void Controller::shiftDisplay(bool left) {
    const int length = twoLines_ ? kTwoLineLength : kOneLineLength;
    displayShift_ = (displayShift_ + (left ? 1 : length - 1)) % length;
}

std::optional<std::uint8_t> Controller::cellAddress(Geometry geometry, int row, int column) const {
    // Which of the controller's lines the cell belongs to, and where on that line.
    if (fourLines_) {
        return static_cast<std::uint8_t>(row * kFourLineStride +
                                         (column + displayShift_) % kFourLineStride);
    }
    int line = row % 2;
    int position = row >= 2 ? geometry.columns + column : column;  // rows 3-4 continue 1-2
    if (geometry.secondLineOnRightHalf) {
        const int half = geometry.columns / 2;
        line = column >= half ? 1 : 0;
        position = column % half;
    }
    if (!twoLines_) {
        // In one-line mode only the commons of the first line are driven.
        if (line != 0 || row != 0) {
            return std::nullopt;
        }
        return static_cast<std::uint8_t>((position + displayShift_) % kOneLineLength);
    }
    const int base = line ? kSecondLine : 0;
    return static_cast<std::uint8_t>(base + (position + displayShift_) % kTwoLineLength);
}

std::vector<std::string> Controller::rows(Geometry geometry) const {
    std::vector<std::string> result;
    for (int row = 0; row < geometry.rows; ++row) {
        std::string text(static_cast<std::size_t>(geometry.columns), ' ');
        for (int column = 0; column < geometry.columns; ++column) {
            if (const auto address = cellAddress(geometry, row, column)) {
                text[static_cast<std::size_t>(column)] = static_cast<char>(ddram_[*address]);
            }
        }
        result.push_back(std::move(text));
    }
    return result;
}

CursorView Controller::cursor(Geometry geometry) const {
    CursorView view;
    view.underline = cursorOn_;
    view.blink = blinkOn_;
    if (addressInCgram_) {
        return view;
    }
    for (int row = 0; row < geometry.rows; ++row) {
        for (int column = 0; column < geometry.columns; ++column) {
            if (cellAddress(geometry, row, column) == address_) {
                view.row = row;
                view.column = column;
                return view;
            }
        }
    }
    return view;
}

std::array<std::uint8_t, 8> Controller::cgramGlyph(int index) const {
    std::array<std::uint8_t, 8> glyph{};
    for (std::size_t line = 0; line < glyph.size(); ++line) {
        glyph[line] = cgram_[static_cast<std::size_t>((index & 7) * 8) + line] & 0x1F;
    }
    return glyph;
}

}  // namespace lcd
