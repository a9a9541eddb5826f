// Each controller's instructions, from its datasheet (see the note on the
// controllers' facts); the HD44780 ones by their names in wire/hd44780.h.
#include "morvane/control_byte_controllers.h"

#include "wire/address.h"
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

std::vector<TimedInstruction> st7032Initialisation(const Settings& settings) {
    const std::uint8_t contrast = settings.contrast;
    return {
        {kEightBitTwoLines, kSt7032Instruction},
        {kEightBitTwoLines | kInstructionSetExtended, kSt7032Instruction},
        {kBiasFifthOscillator, kSt7032Instruction},
        {static_cast<std::uint8_t>(kContrastLow | (contrast & 0x0F)), kSt7032Instruction},
        {static_cast<std::uint8_t>(kPowerBoosterOn | (contrast >> 4 & 0x03)), kSt7032Instruction},
        {kFollowerOn, kFollowerSettles},
        {kEightBitTwoLines, kSt7032Instruction},
        {kDisplayOnCursorOff, kSt7032Instruction},
        {kClearDisplay, kSt7032Clear},
        {kEntryIncrementing, kSt7032Instruction},
    };
}

// Four lines, whatever the glass has: a two-line glass shows the first two.
std::vector<TimedInstruction> us2066Initialisation(const Settings&) {
    return {
        {kEightBitTwoLines | kExtendedRegister, kUs2066Instruction},
        {kFourLinesFiveDots, kUs2066Instruction},
        {kEightBitTwoLines, kUs2066Instruction},
        {kDisplayOnCursorOff, kUs2066Instruction},
        {kClearDisplay, kUs2066Clear},
        {kEntryIncrementing, kUs2066Instruction},
    };
}

std::uint8_t twoLineAddress(std::uint8_t address) {
    return address & kDdramAddressMask;
}

// An HD44780's 20x4 lines (0x00, 0x40, 0x14, 0x54) onto the US2066's (0x00,
// 0x20, 0x40, 0x60), 20 cells each; beyond a line's 20 cells, its own.
std::uint8_t fourLineAddress(std::uint8_t address) {
    address &= kDdramAddressMask;
    constexpr std::uint8_t kLength = 20;
    struct Line {
        std::uint8_t hd44780, us2066;
    };
    constexpr Line kLines[] = {{0x00, 0x00}, {0x40, 0x20}, {0x14, 0x40}, {0x54, 0x60}};
    for (const Line& line : kLines) {
        if (address >= line.hd44780 && address < line.hd44780 + kLength) {
            return static_cast<std::uint8_t>(line.us2066 + address - line.hd44780);
        }
    }
    return address;
}

constexpr std::uint8_t kSt7032Addresses[] = {0x3E};
constexpr std::uint8_t kUs2066Addresses[] = {0x3C, 0x3D};

const ControlByteController kControllers[] = {
    {ControlByteKind::st7032OrAip31068, "an ST7032i or AiP31068", kSt7032Addresses, false,
     st7032Initialisation, kSt7032Clear, twoLineAddress},
    {ControlByteKind::us2066, "a US2066 character OLED", kUs2066Addresses, true,
     us2066Initialisation, kUs2066Clear, fourLineAddress},
};

}  // namespace

const ControlByteController& controlByteController(ControlByteKind kind) {
    return kind == ControlByteKind::us2066 ? kControllers[1] : kControllers[0];
}

std::string describe(const ControlByteController& controller,
                     std::optional<std::uint8_t> backlightChip) {
    if (!backlightChip) {
        return std::string(controller.name);
    }
    const std::string name = controller.kind == ControlByteKind::st7032OrAip31068
                                 ? "an AiP31068"
                                 : std::string(controller.name);
    return name + " with a PCA9633 backlight at " + wire::hex(*backlightChip);
}

}  // namespace morvane
