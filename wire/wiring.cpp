#include "wire/wiring.h"

#include <bit>
#include <memory>
#include <vector>

namespace wire {

namespace {

// The map's keys, in the order boardName writes them; d0-d3 only on an 8-bit
// interface.
enum Key { kRs, kRw, kE, kD0, kD1, kD2, kD3, kD4, kD5, kD6, kD7, kBl, kKeyCount };
constexpr std::array<std::string_view, kKeyCount> kKeys{"rs", "rw", "e",  "d0", "d1", "d2",
                                                        "d3", "d4", "d5", "d6", "d7", "bl"};

constexpr bool lowDataKey(std::size_t index) {
    return index >= kD0 && index <= kD3;
}

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end - start));
        if (end == std::string_view::npos) {
            return parts;
        }
        start = end + 1;
    }
}

struct Pin {
    std::optional<Expander> expander;  // empty for a bare number
    int number = 0;                    // the bit in the port: GPB0-GPB7 are 8-15
};

// The pin's prefix: GPA and GPB are an MCP23017's, GP an MCP23008's, P a
// PCF8574's, or with two digits (P00-P07, P10-P17) a PCF8575's; in either case.
std::optional<Pin> parsePin(std::string_view text) {
    const auto prefixed = [&text](std::string_view prefix) {
        if (text.size() < prefix.size()) {
            return false;
        }
        for (std::size_t i = 0; i < prefix.size(); ++i) {
            if ((text[i] | 0x20) != (prefix[i] | 0x20)) {
                return false;
            }
        }
        text.remove_prefix(prefix.size());
        return true;
    };
    Pin pin;
    if (prefixed("GPA")) {
        pin.expander = Expander::mcp23017;
    } else if (prefixed("GPB")) {
        pin.expander = Expander::mcp23017;
        pin.number = 8;
    } else if (prefixed("GP")) {
        pin.expander = Expander::mcp23008;
    } else if (prefixed("P")) {
        pin.expander = Expander::pcf8574;
        if (text.size() == 2 && (text[0] == '0' || text[0] == '1')) {
            pin.expander = Expander::pcf8575;
            pin.number = (text[0] - '0') * 8;
            text.remove_prefix(1);
        }
    }
    if (text.size() != 1 || text[0] < '0' || text[0] > '7') {
        return std::nullopt;
    }
    pin.number += text[0] - '0';
    return pin;
}

ParsedBoard refused(std::string problem) {
    return {std::nullopt, std::move(problem)};
}

// Why pins of two expanders cannot make one map; prefixed says whether the
// second pin had its expander's prefix or was a bare number.
std::string mixProblem(Expander first, Expander second, bool prefixed) {
    if (first == Expander::pcf8575 || second == Expander::pcf8575) {
        const Expander other = first == Expander::pcf8575 ? second : first;
        return std::string("a map that mixes P00-P17 pins (PCF8575) and ") +
               (other == Expander::mcp23008   ? "GP pins (MCP23008)"
                : other == Expander::mcp23017 ? "GPA/GPB pins (MCP23017)"
                                              : "P0-P7 pins or bare numbers (PCF8574)");
    }
    if (first != Expander::mcp23017 && second != Expander::mcp23017) {
        return prefixed ? "a map that mixes P pins (PCF8574) and GP pins (MCP23008)"
                        : "a map that mixes bare pin numbers (a PCF8574's) and GP pins (MCP23008)";
    }
    const Expander other = first == Expander::mcp23017 ? second : first;
    return std::string("a map that mixes GPA/GPB pins (MCP23017) and ") +
           (other == Expander::mcp23008 ? "GP pins (MCP23008)"
                                        : "P pins or bare numbers (PCF8574)");
}

ParsedBoard parseMap(std::string_view text) {
    std::array<std::optional<PinMask>, kKeyCount> masks{};
    std::optional<Expander> expander;
    bool activeHigh = true;
    PinMask used = 0;
    for (const std::string_view entry : split(text, ',')) {
        const std::size_t equals = entry.find('=');
        if (equals == std::string_view::npos) {
            return refused("not a wiring name (" + boardNames() + ") nor a map like " +
                           exampleMap());
        }
        const std::string_view key = entry.substr(0, equals);
        std::string_view value = entry.substr(equals + 1);
        std::size_t index = 0;
        while (index < kKeyCount && kKeys[index] != key) {
            ++index;
        }
        if (index == kKeyCount) {
            return refused("a map whose \"" + std::string(key) +
                           "\" is none of rs, rw, e, d0-d7, bl");
        }
        if (masks[index]) {
            return refused("a map that names " + std::string(key) + " twice");
        }
        bool levelGiven = false;
        if (index == kBl) {
            if (const std::size_t colon = value.find(':'); colon != std::string_view::npos) {
                const std::optional<bool> level = parseActiveHigh(value.substr(colon + 1));
                if (!level) {
                    return refused("a map whose backlight level is not high or low");
                }
                activeHigh = *level;
                levelGiven = true;
                value = value.substr(0, colon);
            }
        }
        if (value == "none" && (index == kRw || index == kBl)) {
            if (levelGiven) {
                return refused("a map whose backlight is not wired yet has a level");
            }
            masks[index] = 0;
            continue;
        }
        // The backlight may be several LEDs, each on its pin: bl=GPA6+GPA7+GPB0.
        const std::vector<std::string_view> pinTexts =
            index == kBl ? split(value, '+') : std::vector{value};
        PinMask mask = 0;
        for (const std::string_view pinText : pinTexts) {
            const std::optional<Pin> pin = parsePin(pinText);
            if (!pin) {
                return refused("a map whose " + std::string(key) +
                               " is on no pin P0-P7, GP0-GP7, GPA0-GPA7, GPB0-GPB7 or P00-P17" +
                               (index == kRw || index == kBl ? " (nor none)" : ""));
            }
            // A bare number is a PCF8574's pin, as P is.
            const Expander pinExpander = pin->expander.value_or(Expander::pcf8574);
            if (expander && *expander != pinExpander) {
                return refused(mixProblem(*expander, pinExpander, pin->expander.has_value()));
            }
            expander = pinExpander;
            const auto bit = static_cast<PinMask>(1 << pin->number);
            if ((used | mask) & bit) {
                return refused("a map that puts two signals on one pin");
            }
            mask |= bit;
        }
        used |= mask;
        masks[index] = mask;
    }
    const bool eightBit = masks[kD0] || masks[kD1] || masks[kD2] || masks[kD3];
    for (std::size_t index = 0; index < kKeyCount; ++index) {
        if (lowDataKey(index) && !eightBit) {
            continue;  // a 4-bit interface: D0-D3 left open
        }
        if (!masks[index] && lowDataKey(index)) {
            return refused("a map with some of d0-d3 but not " + std::string(kKeys[index]) +
                           " (all four for the 8-bit interface, none for 4 bits)");
        }
        if (!masks[index]) {
            return refused("a map without " + std::string(kKeys[index]) +
                           (index == kRw || index == kBl ? " (write " + std::string(kKeys[index]) +
                                                               "=none when it is not wired)"
                                                         : ""));
        }
    }
    Board board;
    board.expander = expander.value_or(Expander::pcf8574);
    board.wiring = Wiring{*masks[kRs], *masks[kRw],
                          *masks[kE],  {*masks[kD4], *masks[kD5], *masks[kD6], *masks[kD7]},
                          *masks[kBl], activeHigh};
    if (eightBit) {
        board.wiring.lowData = {*masks[kD0], *masks[kD1], *masks[kD2], *masks[kD3]};
    }
    return {board, {}};
}

}  // namespace

std::optional<Board> namedBoard(std::string_view name) {
    for (const NamedBoard& named : kNamedBoards) {
        if (named.name == name) {
            return named.board;
        }
    }
    return std::nullopt;
}

// These two are never destroyed: a library's thread may still word a line
// after the process's statics are gone.
const std::string& boardNames() {
    static const std::string& names = *[] {
        auto text = std::make_unique<std::string>();
        for (const NamedBoard& named : kNamedBoards) {
            *text += (text->empty() ? "" : ", ") + std::string(named.name);
        }
        return text.release();
    }();
    return names;
}

ParsedBoard parseBoard(std::string_view text) {
    if (const std::optional<Board> named = namedBoard(text)) {
        return {*named, {}};
    }
    return parseMap(text);
}

std::string boardName(const Board& board) {
    for (const NamedBoard& named : kNamedBoards) {
        Board levelled = named.board;
        levelled.wiring.backlightActiveHigh = board.wiring.backlightActiveHigh;
        if (levelled == board) {
            return std::string(named.name);
        }
    }
    return pinMap(board);
}

// A pin as a map names it.
std::string pinName(Expander expander, PinMask bit) {
    const int number = std::countr_zero(bit);
    if (expander == Expander::mcp23017) {
        return (number < 8 ? "GPA" : "GPB") + std::to_string(number % 8);
    }
    if (expander == Expander::pcf8575) {
        return "P" + std::to_string(number / 8) + std::to_string(number % 8);
    }
    return (expander == Expander::mcp23008 ? "GP" : "P") + std::to_string(number);
}

std::string pinMap(const Board& board) {
    const Wiring& w = board.wiring;
    const std::array<PinMask, kKeyCount> masks{
        w.rs,         w.rw,      w.enable,  w.lowData[0], w.lowData[1], w.lowData[2],
        w.lowData[3], w.data[0], w.data[1], w.data[2],    w.data[3],    w.backlight};
    std::string text;
    for (std::size_t index = 0; index < kKeyCount; ++index) {
        if (lowDataKey(index) && !w.eightBit()) {
            continue;
        }
        if (!text.empty()) {
            text += ',';
        }
        text += kKeys[index];
        text += '=';
        if (!masks[index]) {
            text += "none";
        }
        for (PinMask rest = masks[index]; rest; rest &= static_cast<PinMask>(rest - 1)) {
            if (rest != masks[index]) {
                text += '+';
            }
            text += pinName(board.expander, static_cast<PinMask>(rest & -rest));
        }
    }
    if (w.backlight && !w.backlightActiveHigh) {
        text += ":low";
    }
    return text;
}

std::string pinRange(Expander expander) {
    switch (expander) {
        case Expander::mcp23008:
            return "GP0-GP7";
        case Expander::mcp23017:
            return "GPA0-GPA7 and GPB0-GPB7";
        case Expander::pcf8575:
            return "P00-P07 and P10-P17";
        case Expander::pcf8574:
            break;
    }
    return "P0-P7";
}

const std::string& exampleMap() {
    static const std::string& map =
        *std::make_unique<std::string>(pinMap({Expander::pcf8574, kCommonWiring})).release();
    return map;
}

std::optional<bool> parseActiveHigh(std::string_view text) {
    if (text == "high") {
        return true;
    }
    if (text == "low") {
        return false;
    }
    return std::nullopt;
}

}  // namespace wire
