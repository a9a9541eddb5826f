// Each controller's instructions, from its datasheet; the HD44780 ones by
// their names in wire/hd44780.h.
#include "morvane/kinds/control_byte_controllers.h"

#include <memory>

#include "morvane/kinds/hd44780_controller.h"
#include "wire/hd44780.h"

namespace morvane {

namespace {

using namespace wire::hd44780;

// The ST7032's second instruction table (function set with IS set).
constexpr std::uint8_t kInstructionSetExtended = 0x01;  // function set: IS
constexpr std::uint8_t kBiasFifthOscillator = 0x14;     // bias 1/5, the usual frame rate
constexpr std::uint8_t kContrastLow = 0x70;             // | C3-C0
constexpr std::uint8_t kPowerBoosterOn = 0x54;          // Bon set, icons off; | C5C4
constexpr std::uint8_t kFollowerOn = 0x6C;              // Fon set, amplifier ratio 4
// An instruction takes 26.3 us at the ST7032's 380 kHz oscillator.
constexpr auto kSt7032Instruction = 30us;
// The follower's voltage settles before the panel is driven.
constexpr auto kFollowerSettles = 200ms;
constexpr auto kSt7032Clear = 1080us;

// The US2066's extended set (function set with RE set).
constexpr std::uint8_t kExtendedRegister = 0x02;   // function set: RE
constexpr std::uint8_t kFourLinesFiveDots = 0x09;  // extended function set, NW set
constexpr auto kUs2066Instruction = 40us;          // no times given: the HD44780's
constexpr auto kUs2066Clear = 2000us;

constexpr std::uint8_t kEightBitTwoLines = kFunctionSet | kEightBitInterface | kTwoLines;
constexpr std::uint8_t kDisplayOnCursorOff = kDisplayControl | kDisplayOn;
constexpr std::uint8_t kEntryIncrementing = kEntryModeSet | kEntryIncrement;

class St7032 final : public ControlByteController {
public:
    std::vector<TimedInstruction> initialisation(const Settings& settings) const override {
        const std::uint8_t contrast = settings.contrast;
        return {
            {kEightBitTwoLines, kSt7032Instruction},
            {kEightBitTwoLines | kInstructionSetExtended, kSt7032Instruction},
            {kBiasFifthOscillator, kSt7032Instruction},
            {static_cast<std::uint8_t>(kContrastLow | (contrast & 0x0F)), kSt7032Instruction},
            {static_cast<std::uint8_t>(kPowerBoosterOn | (contrast >> 4 & 0x03)),
             kSt7032Instruction},
            {kFollowerOn, kFollowerSettles},
            {kEightBitTwoLines, kSt7032Instruction},
            {kDisplayOnCursorOff, kSt7032Instruction},
            {kClearDisplay, kSt7032Clear},
            {kEntryIncrementing, kSt7032Instruction},
        };
    }
    std::uint8_t address(std::uint8_t operationAddress) const override {
        return operationAddress & kDdramAddressMask;
    }
    std::chrono::microseconds clearTime() const override { return kSt7032Clear; }
};

class Us2066 final : public ControlByteController {
public:
    std::vector<TimedInstruction> initialisation(const Settings&) const override {
        return {
            {kEightBitTwoLines | kExtendedRegister, kUs2066Instruction},
            {kFourLinesFiveDots, kUs2066Instruction},
            {kEightBitTwoLines, kUs2066Instruction},
            {kDisplayOnCursorOff, kUs2066Instruction},
            {kClearDisplay, kUs2066Clear},
            {kEntryIncrementing, kUs2066Instruction},
        };
    }
    // An HD44780's 20x4 lines (0x00, 0x40, 0x14, 0x54) onto the US2066's (0x00,
    // 0x20, 0x40, 0x60), 20 cells each; beyond them, the address as it is.
    std::uint8_t address(std::uint8_t operationAddress) const override {
        const std::uint8_t address = operationAddress & kDdramAddressMask;
        constexpr std::uint8_t kLength = 20;
        struct Line {
            std::uint8_t operation, us2066;
        };
        constexpr Line kLines[] = {{0x00, 0x00}, {0x40, 0x20}, {0x14, 0x40}, {0x54, 0x60}};
        for (const Line& line : kLines) {
            if (address >= line.operation && address < line.operation + kLength) {
                return static_cast<std::uint8_t>(line.us2066 + address - line.operation);
            }
        }
        return address;
    }
    std::chrono::microseconds clearTime() const override { return kUs2066Clear; }
    // Counting runs on from one of its lines into the addresses between them,
    // where an address set to the operations' next line does not go.
    bool addressesAsCounted() const override { return false; }
};

}  // namespace

const Controller::Lines& ControlByteController::lines() const {
    return hd44780().lines();
}

// The clear's wait is owed to the next operation.
BusResult ControlByteController::initialise(Link& link, bool, const Settings& settings,
                                            const Transmit& transmit) const {
    for (const TimedInstruction& step : initialisation(settings)) {
        link.instruction(step.instruction);
        if (BusResult sent = transmit(step.wait); !sent) {
            return sent;
        }
    }
    return {};
}

std::chrono::microseconds ControlByteController::clear(Link& link) const {
    link.instruction(kClearDisplay);
    return clearTime();
}

void ControlByteController::moveTo(Link& link, std::uint8_t operationAddress) const {
    link.instruction(kSetDdramAddress | address(operationAddress));
}

void ControlByteController::cursor(Link& link, bool on) const {
    link.instruction(kDisplayControl | kDisplayOn | (on ? kCursorOn : 0));
}

void ControlByteController::entryMode(Link& link) const {
    link.instruction(kEntryIncrementing);
}

// Never destroyed: the library's thread still uses them in the exit's drain,
// which runs after the statics made later are gone.
const ControlByteController& st7032() {
    static const ControlByteController& controller = *std::make_unique<St7032>().release();
    return controller;
}

const ControlByteController& us2066() {
    static const ControlByteController& controller = *std::make_unique<Us2066>().release();
    return controller;
}

}  // namespace morvane
