#include "wire/wiring.h"

#include <bit>
#include <memory>
#include <vector>

namespace wire {

namespace {

// The map's keys, in the order boardName writes them.
enum Key { kRs, kRw, kE, kD4, kD5, kD6, kD7, kBl, kKeyCount };
constexpr std::array<std::string_view, kKeyCount> kKeys{"rs", "rw", "e",  "d4",
                                                        "d5", "d6", "d7", "bl"};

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
    int number = 0;
};

std::optional<Pin> parsePin(std::string_view text) {
    Pin pin;
    if (text.starts_with("GP") || text.starts_with("gp")) {
        pin.expander = Expander::mcp23008;
        text.remove_prefix(2);
    } else if (text.starts_with("P") || text.starts_with("p")) {
        pin.expander = Expander::pcf8574;
        text.remove_prefix(1);
    }
    if (text.size() != 1 || text[0] < '0' || text[0] > '7') {
        return std::nullopt;
    }
    pin.number = text[0] - '0';
    return pin;
}

ParsedBoard refused(std::string problem) {
    return {std::nullopt, std::move(problem)};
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
                           "\" is none of rs, rw, e, d4, d5, d6, d7, bl");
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
        const std::optional<Pin> pin = parsePin(value);
        if (!pin) {
            return refused("a map whose " + std::string(key) + " is on no pin P0-P7 or GP0-GP7" +
                           (index == kRw || index == kBl ? " (nor none)" : ""));
        }
        // A bare number is a PCF8574's pin, as P is.
        const Expander pinExpander = pin->expander.value_or(Expander::pcf8574);
        if (expander && *expander != pinExpander) {
            return refused(pin->expander
                               ? "a map that mixes P pins (PCF8574) and GP pins (MCP23008)"
                               : "a map that mixes bare pin numbers (a PCF8574's) and GP "
                                 "pins (MCP23008)");
        }
        expander = pinExpander;
        const auto mask = static_cast<PinMask>(1 << pin->number);
        if (used & mask) {
            return refused("a map that puts two signals on one pin");
        }
        used |= mask;
        masks[index] = mask;
    }
    for (std::size_t index = 0; index < kKeyCount; ++index) {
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

std::string pinMap(const Board& board) {
    const Wiring& w = board.wiring;
    const std::array<PinMask, kKeyCount> masks{w.rs,      w.rw,      w.enable,  w.data[0],
                                               w.data[1], w.data[2], w.data[3], w.backlight};
    const std::string prefix = board.expander == Expander::mcp23008 ? "GP" : "P";
    std::string text;
    for (std::size_t index = 0; index < kKeyCount; ++index) {
        if (!text.empty()) {
            text += ',';
        }
        text += kKeys[index];
        text += '=';
        if (masks[index]) {
            text += prefix;
            text += std::to_string(std::countr_zero(masks[index]));
        } else {
            text += "none";
        }
    }
    if (w.backlight && !w.backlightActiveHigh) {
        text += ":low";
    }
    return text;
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
