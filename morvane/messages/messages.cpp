#include "morvane/messages/messages.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <span>
#include <utility>

#include "morvane/display/shadow.h"
#include "morvane/finding/variables.h"
#include "morvane/kinds/module_kinds.h"
#include "morvane/messages/system_reason.h"
#include "wire/address.h"
#include "wire/board_text.h"
#include "wire/tcp_endpoint.h"

namespace morvane::messages {

namespace {

using wire::hex;

// "/dev/i2c-4 (CP2112 SMBus Bridge on hidraw0)": an adapter with its kernel name.
std::string named(const std::string& device, const std::string& name) {
    return name.empty() ? device : device + " (" + name + ")";
}

std::string joined(const std::vector<std::string>& parts, const char* separator = ", ") {
    std::string text;
    for (const std::string& part : parts) {
        text += (text.empty() ? "" : separator) + part;
    }
    return text;
}

std::string var(std::string_view variable) {
    return std::string(variable);
}

// The words a table gives key; empty when it has none.
template <typename Key, typename Words, std::size_t N>
std::optional<Words> wordsFor(const std::pair<Key, Words> (&table)[N], Key key) {
    for (const auto& [row, words] : table) {
        if (row == key) {
            return words;
        }
    }
    return std::nullopt;
}

// What was being done: "cannot open for the display at 0x38".
constexpr std::pair<Step, const char*> kStepWords[] = {
    {Step::open, "cannot open for"},  {Step::connect, "cannot connect for"},
    {Step::refuse, "refusing"},       {Step::reach, "cannot reach"},
    {Step::select, "cannot select"},  {Step::write, "cannot write to"},
    {Step::read, "cannot read from"},
};

// "2 s", "7.4 s"
std::string seconds(std::chrono::milliseconds time) {
    const auto tenths = (time.count() + 50) / 100;
    std::string text = std::to_string(tenths / 10);
    if (tenths % 10) {
        text += '.';
        text += std::to_string(tenths % 10);
    }
    text += " s";
    return text;
}

const char* const kI2cDevMissing =
    " (load i2c-dev: sudo modprobe i2c-dev; on a Raspberry Pi, enable I2C in raspi-config)";
const char* const kI2cGroup = " (join the i2c group: sudo adduser $USER i2c, then log in again)";
const char* const kBridgeRule =
    " (the bridges' udev rule, which the libmorvane1 package installs, gives them to the seated "
    "user and the plugdev group: install it, or join plugdev, then plug the bridge in again)";
const char* const kLoadI2cDev = "load i2c-dev (sudo modprobe i2c-dev)";

bool isBridge(const std::string& device) {
    return device.rfind(kBridgePrefix, 0) == 0;
}

// "hid-cp2112", the kernel's driver for the bridge hid:cp2112:... names.
std::string kernelDriverOf(const std::string& device) {
    const std::string word = device.substr(
        kBridgePrefix.size(), device.find(':', kBridgePrefix.size()) - kBridgePrefix.size());
    const BridgeKind* kind = bridgeKindNamed(word);
    return "hid-" + std::string(kind ? kind->kernelDriver : word);
}

// Why, for the causes whose words are always the same.
constexpr std::pair<Cause, const char*> kCauseWords[] = {
    {Cause::nonsense, "the display's answer makes no sense"},
    {Cause::notABus, "neither an I2C adapter nor a display socket"},
    {Cause::displayFull,
     "the virtual display already serves all the programs it takes, and refused this one"},
    {Cause::stuck, "the bus does not answer in time"},
    {Cause::noBridge,
     "no such USB-I2C bridge is plugged in (hid:mcp2221, hid:cp2112 or hid:ft260, then :SERIAL "
     "or :N)"},
    {Cause::noProc,
     "/proc is not mounted, and the socket is reached through /proc/thread-self/fd (mount it: "
     "mount -t proc proc /proc)"},
};

std::string reason(const BusError& error) {
    if (const std::optional<const char*> words = wordsFor(kCauseWords, error.cause)) {
        return *words;
    }
    if (error.cause == Cause::noAnswerInTime) {
        return "no answer within " + seconds(error.waited) + " (is the display stopped?)";
    }
    if (error.cause == Cause::phrase) {
        return error.phrase;
    }
    if (error.cause == Cause::heldByKernel) {
        const std::string held =
            "the kernel's driver (" + kernelDriverOf(error.device) + ") holds it";
        return error.phrase.empty()
                   ? held + ", and no i2c-dev adapter stands for it: " + kLoadI2cDev
                   : held + ": set " + var(variables::kDevice) + "=" + error.phrase +
                         ", its i2c-dev adapter";
    }
    std::string text = systemReason(error.error);  // Cause::system
    if (error.step == Step::open && error.error == EACCES && isBridge(error.device)) {
        text += kBridgeRule;
    } else if (error.step == Step::open && error.error == EACCES) {
        text += kI2cGroup;
    } else if (error.step == Step::open && error.error == ENOENT &&
               error.device.rfind("/dev/i2c-", 0) == 0) {
        text += kI2cDevMissing;
    }
    return text;
}

// "MCP2221, CP2112 or FT260"
std::string bridgeNames() {
    std::string text;
    const auto kinds = bridgeKinds();
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        text += std::string(i == 0                  ? ""
                            : i + 1 == kinds.size() ? " or "
                                                    : ", ") +
                std::string(kinds[i].name);
    }
    return text;
}

std::string rangesText() {
    std::vector<std::string> ranges;
    for (const AddressRange& range : moduleRanges()) {
        ranges.push_back(hex(range.first) + "-" + hex(range.last));
    }
    return joined(ranges, " or ");
}

// An adapter the search looked at, with its kernel name.
std::string nameOf(const SearchResult& s, const std::string& device) {
    const auto found = s.adapterNames.find(device);
    return named(device, found == s.adapterNames.end() ? std::string() : found->second);
}

std::string addressesOf(const SearchResult& s, const std::vector<Answering>& found,
                        bool withDevice) {
    std::vector<std::string> names;
    for (const Answering& a : found) {
        names.push_back(withDevice ? nameOf(s, a.device) + " at " + hex(a.address)
                                   : hex(a.address));
    }
    return joined(names);
}

std::string noBus(const SearchResult& s) {
    if (!s.unusable.empty()) {
        std::vector<std::string> lines;
        for (const BusError& error : s.unusable) {
            lines.push_back(busFailure(error));
        }
        return joined(lines, "; ");
    }
    if (!s.builtIn.empty()) {
        std::vector<std::string> names;
        for (const Adapter& adapter : s.builtIn) {
            names.push_back(adapter.device + " (" + adapter.name + ")");
        }
        return "no display found: no virtual display answers, and the only I2C adapters are the "
               "computer's own, never probed unless " +
               var(variables::kDevice) + " names one: " + joined(names);
    }
    if (!s.i2cDevLooked) {
        return "no display found: no virtual display answers on " + s.socket +
               " (start lcdsim --listen tcp:" + std::to_string(wire::kDefaultTcpPort) +
               "), and there is no USB-I2C bridge (" + bridgeNames() + ")";
    }
    return "no display found: no virtual display answers on " + s.socket +
           " (start lcdsim), and there is no I2C adapter" + kI2cDevMissing +
           ", nor a USB-I2C bridge (" + bridgeNames() + ")";
}

// Every backpack's expander by name, for "neither ...": "a PCF8574 nor an MCP23008".
std::string kindsNamed() {
    std::vector<ModuleKind> kinds;
    for (const ModuleKind& kind : moduleKinds()) {
        if (kind.wired) {
            kinds.push_back(kind);
        }
    }
    std::string text;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        text += std::string(i == 0                  ? ""
                            : i + 1 == kinds.size() ? " nor "
                                                    : ", ") +
                std::string(kinds[i].article) + " " + std::string(kinds[i].name);
    }
    return text;
}

// "nothing answers at 0x38", or, where only devices that are no backpack answer
// there, "no backpack answers at 0x38".
std::string nothingAt(const SearchResult& s) {
    const auto here = [&](const Answering& a) { return a.address == s.wanted; };
    const bool other = std::any_of(s.notBackpacks.begin(), s.notBackpacks.end(), here) ||
                       std::any_of(s.noDisplayBehind.begin(), s.noDisplayBehind.end(), here) ||
                       std::any_of(s.ioBoards.begin(), s.ioBoards.end(), here) ||
                       std::any_of(s.graphic.begin(), s.graphic.end(), here);
    return (other ? "no " + std::string(kModuleWord) + " answers at " : "nothing answers at ") +
           hex(s.wanted);
}

// Whether something answered in the ranges, away from the address asked for,
// and was left alone.
bool leftAloneElsewhere(const SearchResult& s) {
    const auto away = [&](const std::vector<Answering>& found) {
        return std::any_of(found.begin(), found.end(),
                           [&](const Answering& a) { return a.address != s.wanted; });
    };
    return away(s.notBackpacks) || away(s.noDisplayBehind) || away(s.ioBoards) || away(s.graphic);
}

// Why no display was chosen on the buses looked at.
std::string notChosen(const SearchResult& s) {
    const bool oneBus = s.lookedAt.size() == 1;
    const std::string where = oneBus ? nameOf(s, s.lookedAt[0]) + ": " : std::string();
    const std::string nothing = where + nothingAt(s);
    if (s.addressSet) {
        return nothing + " (" + var(variables::kAddress) + "); " +
               (s.elsewhere.empty()
                    ? (leftAloneElsewhere(s) ? "no display answers in " : "nothing answers in ") +
                          rangesText() + " either"
                    : addressesOf(s, s.elsewhere, !oneBus) +
                          (s.elsewhere.size() == 1 ? " answers" : " answer"));
    }
    if (s.elsewhere.empty()) {
        std::vector<std::string> looked;
        for (const std::string& device : s.lookedAt) {
            looked.push_back(nameOf(s, device));
        }
        // Never "nothing" where something answered: no display beside it.
        return (oneBus ? nothing : joined(looked) + ": " + nothingAt(s)) +
               (leftAloneElsewhere(s)
                    ? ", and no display answers in " + rangesText() + " beside what is left alone"
                    : ", nor anywhere in " + rangesText()) +
               ": check the module's wiring and power";
    }
    const bool sameBus =
        std::all_of(s.elsewhere.begin(), s.elsewhere.end(),
                    [&](const Answering& a) { return a.device == s.elsewhere[0].device; });
    return (sameBus ? nameOf(s, s.elsewhere[0].device) + ": " : std::string()) + nothingAt(s) +
           "; " + addressesOf(s, s.elsewhere, !sameBus) + " answer: set " +
           (sameBus ? var(variables::kAddress)
                    : var(variables::kDevice) + " and " + var(variables::kAddress)) +
           " to one of them";
}

std::string described(const wire::Board& board, const Settings& settings) {
    return wire::boardText(board,
                           {.wiring = settings.board ? variables::kWiring : "",
                            .level = settings.backlightActiveHigh ? variables::kBacklight : ""});
}

// How a named wiring disagreed with the board, after "but the read-back disagreed: ".
using DetectionWords = std::string (*)(const Detection&);
constexpr std::pair<Disagreement, DetectionWords> kDisagreementWords[] = {
    {Disagreement::otherWiring,
     [](const Detection& d) { return "wiring " + wire::boardName(d.readsBackAs) + " reads back"; }},
    {Disagreement::nothingReadsBack,
     [](const Detection&) { return std::string("no wiring reads back"); }},
};

}  // namespace

std::string busFailure(const BusError& error) {
    if (error.cause == Cause::stuck) {
        return named(error.device, error.adapterName) +
               ": the bus does not answer in time (SDA or SCL held low? check the wiring, the "
               "pull-ups and the module's power)";
    }
    return named(error.device, error.adapterName) + ": " +
           wordsFor(kStepWords, error.step).value_or("cannot reach") + " the display at " +
           hex(error.address) + ": " + reason(error);
}

std::string road(const BridgeRoad& road) {
    const std::string bridge =
        named(road.device, std::string(road.kind->name) + " on " + road.path) + ": ";
    if (!road.heldByKernel) {
        return bridge + "driven through hidraw, as no i2c-dev adapter stands for it";
    }
    const std::string held =
        "held by the kernel's driver (hid-" + std::string(road.kind->kernelDriver) + ")";
    return bridge +
           (road.adapter.empty()
                ? held + ", and no i2c-dev adapter stands for it: " + kLoadI2cDev + " to reach it"
                : held + ": driven as its i2c-dev adapter " + road.adapter) +
           ", never through hidraw";
}

std::vector<std::string> search(const SearchResult& s) {
    std::vector<std::string> lines;
    for (const BridgeRoad& bridge : s.roads) {
        lines.push_back(road(bridge));
    }
    if (s.socketProblem) {
        lines.push_back(busFailure(*s.socketProblem));
    }
    for (const Answering& other : s.notBackpacks) {
        lines.push_back(nameOf(s, other.device) + ": the device at " + hex(other.address) +
                        " is neither " + kindsNamed() + ": it is left alone");
    }
    for (const Answering& board : s.noDisplayBehind) {
        const std::string at = hex(board.address);
        lines.push_back(nameOf(s, board.device) + ": " + std::string(board.kind->article) + " " +
                        std::string(board.kind->name) + " answers at " + at +
                        ", but no display reads back through it: it is left alone (set " +
                        var(variables::kAddress) + "=" + at + " and " + var(variables::kWiring) +
                        " to drive it anyway)");
    }
    for (const Answering& board : s.ioBoards) {
        const std::string at = hex(board.address);
        lines.push_back(nameOf(s, board.device) + ": " + std::string(board.kind->article) + " " +
                        std::string(board.kind->name) + " answers at " + at +
                        ", but its pins are set up as no display's (an I/O board?): it is left "
                        "alone (set " +
                        var(variables::kAddress) + "=" + at + " and " + var(variables::kWiring) +
                        " to drive it anyway)");
    }
    for (const Answering& graphic : s.graphic) {
        const std::string at = hex(graphic.address);
        lines.push_back(nameOf(s, graphic.device) + ": what answers at " + at + " is " +
                        (graphic.toldByItsStatus ? "a graphic display (SSD1306 or SH1106)"
                                                 : "a graphic display or another chip") +
                        ", not a character display: it is left alone (a US2066 character OLED "
                        "there is driven with " +
                        var(variables::kAddress) + "=" + at + ")");
    }
    if (s.bus) {
        // A stuck bus is a fault of the hardware worth hearing of, display or not.
        for (const BusError& failure : s.failures) {
            if (failure.cause == Cause::stuck) {
                lines.push_back(busFailure(failure));
            }
        }
        if (s.address != s.wanted) {
            const std::string at = hex(s.address);
            const std::string kind = !s.kind ? ""
                                     : !s.kind->foundAs.empty()
                                         ? std::string(s.kind->foundAs) + "; "
                                     : !s.kind->wired ? describe(*s.kind, s.backlightChip) + "; "
                                                      : "";
            lines.push_back(named(s.bus->device(), s.bus->name()) + ": " + nothingAt(s) +
                            "; the display answers at " + at + " (" + kind + "set " +
                            var(variables::kAddress) + "=" + at + " to choose it)");
        }
        return lines;
    }
    // Nothing chosen: every adapter that failed or could not be opened is named,
    // since the display may well be behind one of them. A failure on the one
    // bus there was is the whole answer: that bus was not looked at to the end.
    for (const BusError& failure : s.failures) {
        lines.push_back(busFailure(failure));
    }
    if (!s.lookedAt.empty()) {
        // A chip left alone for want of a display is the answer: it was the one device there.
        if (s.noDisplayBehind.empty() && s.ioBoards.empty()) {
            lines.push_back(notChosen(s) +
                            (s.cutShort
                                 ? " (the search stopped after " + seconds(kSearchTime) + ": set " +
                                       var(variables::kDevice) + " to the adapter the module is on)"
                                 : ""));
        }
    } else if (s.failures.empty()) {
        lines.push_back(noBus(s));
        return lines;
    }
    for (const BusError& error : s.unusable) {
        lines.push_back(busFailure(error));
    }
    return lines;
}

std::string otherKindRefused(const Detection& d, const Bus& bus, std::uint8_t address) {
    const wire::Expander found = *d.kind->expander;
    std::vector<std::string> fitting;
    for (const wire::NamedBoard& named : wire::kNamedBoards) {
        if (named.board.expander == found) {
            fitting.push_back(std::string(named.name));
        }
    }
    const ModuleKind& named_ = kindOf(d.board.expander);
    return named(bus.device(), bus.name()) + ": the expander at " + hex(address) + " is " +
           std::string(d.kind->article) + " " + std::string(d.kind->name) + ", but " +
           var(variables::kWiring) + "=" + wire::boardName(d.board) + " wires " +
           std::string(named_.article) + " " + std::string(named_.name) +
           ": the display is not driven (the wirings that fit: " + joined(fitting) +
           ", or a map of its pins " + wire::pinRange(found) + ")";
}

std::string board(const Detection& d, const Settings& settings, const Bus& bus,
                  std::uint8_t address, std::optional<std::uint8_t> backlightChip) {
    const std::string where = named(bus.device(), bus.name()) + ": ";
    if (d.kind && !d.kind->wired) {
        return controllerBoard(*d.kind, backlightChip, settings, bus, address);
    }
    const std::string at = "display at " + hex(address) + ", ";
    const std::string text = described(d.board, settings);
    if (d.disagreement != Disagreement::none) {
        return where + at + text + ", but the read-back disagreed: " +
               (*wordsFor(kDisagreementWords, d.disagreement))(d);
    }
    if (!canReadBack(d.board)) {
        const std::string refresh = var(variables::kRefresh);
        return where + at + text + ", cannot read back (RW not wired): " +
               (settings.refresh
                    ? "written again every " + seconds(*settings.refresh) + " (" + refresh + ")"
                    : "what it shows is not checked (" + refresh +
                          "=SECONDS writes it again that often)");
    }
    if (!d.readsBack) {
        return where + "a " + std::string(kModuleWord) + " answers at " + hex(address) +
               " but no display reads back through it: check the display's power and wiring (a "
               "board without RW wired cannot read back: set " +
               var(variables::kWiring) + "); driving it as " + text;
    }
    if (d.board != wire::Board{} || settings.board || settings.backlightActiveHigh) {
        return where + at + text + ", reads back";
    }
    return {};
}

std::string controllerBoard(const ModuleKind& kind, std::optional<std::uint8_t> backlightChip,
                            const Settings& settings, const Bus& bus, std::uint8_t address) {
    const std::string refresh = var(variables::kRefresh);
    return named(bus.device(), bus.name()) + ": display at " + hex(address) + ", " +
           describe(kind, backlightChip) +
           (settings.controller ? " (" + var(variables::kController) + ")" : "") + ", " +
           (kind.readsBack ? "not read back: " : "cannot be read: ") +
           (settings.refresh
                ? "written again every " + seconds(*settings.refresh) + " (" + refresh + ")"
                : "what it shows is not checked (" + refresh +
                      "=SECONDS writes it again that often)");
}

std::string lengthLimit(const Bus& bus, std::size_t limit) {
    return named(bus.device(), bus.name()) + " takes at most " + std::to_string(limit) +
           " bytes at a time: longer writes go in pieces";
}

std::string settingProblems(const std::vector<SettingProblem>& problems) {
    std::vector<std::string> parts;
    for (const SettingProblem& p : problems) {
        if (p.variable == kCallersAddress) {
            parts.push_back(var(p.variable) + "(" + p.value + "): " + p.problem +
                            "; no display is driven (set " + var(variables::kAddress) +
                            " to choose one)");
            continue;
        }
        parts.push_back(var(p.variable) + "=" + p.value + " is " + p.problem + "; " +
                        (p.variable == variables::kWiring ? "the wiring is found by reading back"
                                                          : "it is left unused"));
    }
    return joined(parts, "; ");
}

std::vector<std::string> wentAway(const std::string& device, const std::string& name,
                                  std::uint8_t address, const SearchResult& s,
                                  std::chrono::seconds interval) {
    std::vector<std::string> lines{named(device, name) + ": the display at " + hex(address) +
                                   " went away: it is looked for again every " + seconds(interval) +
                                   ", and shown what it should once it answers"};
    // A device that is no longer there is what went away: no more to say.
    const auto onItsRoad = [&](const BusError& e) {
        const bool vanished = e.cause == Cause::system && e.error == ENOENT &&
                              (e.step == Step::open || e.step == Step::connect);
        return e.device == device && !vanished;
    };
    std::vector<BusError> errors;
    if (s.socketProblem) {
        errors.push_back(*s.socketProblem);
    }
    errors.insert(errors.end(), s.unusable.begin(), s.unusable.end());
    errors.insert(errors.end(), s.failures.begin(), s.failures.end());
    for (const BusError& error : errors) {
        if (onItsRoad(error)) {
            lines.push_back(busFailure(error));
        }
    }
    return lines;
}

std::string answersAgain(const Bus& bus, std::uint8_t address) {
    return named(bus.device(), bus.name()) + ": the display at " + hex(address) + " answers again";
}

std::string shownAgain(const Bus& bus, std::uint8_t address) {
    return named(bus.device(), bus.name()) + ": the display at " + hex(address) +
           " had lost what it showed (power cut or glitch?): shown again";
}

std::string printShortened(std::size_t dropped, std::size_t sent) {
    return "LCD_Print of " + std::to_string(dropped + sent) +
           " characters: " + std::to_string(dropped) +
           " in its middle are not sent, as they would not change " +
           "what the display shows; its first " + std::to_string(Shadow::kIntoTheCells) +
           " and last " + std::to_string(sent - Shadow::kIntoTheCells) + " are";
}

std::string otherProgramWrote(const Bus& bus, std::uint8_t address) {
    return named(bus.device(), bus.name()) + ": the display at " + hex(address) +
           " shows what another program wrote: left as it is";
}

std::string heldBack(const Bus& bus, std::uint8_t address, std::chrono::milliseconds waited) {
    return named(bus.device(), bus.name()) + ": another program has held the display at " +
           hex(address) + " for " + seconds(waited) +
           " (stopped?): going on without waiting for it";
}

namespace {

// "DEVICE: N operations (M characters of text)"
std::string unsentCount(const Unsent& left, const std::string& device, const std::string& name) {
    const auto count = [](std::size_t n, const char* one, const char* many) {
        return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    std::string text = (device.empty() ? "" : named(device, name) + ": ") +
                       count(left.operations, "operation", "operations");
    if (left.characters > 0) {
        text += " (" + count(left.characters, "character", "characters") + " of text)";
    }
    return text;
}

}  // namespace

std::string leftAtExit(const Unsent& left, const std::string& device, const std::string& name,
                       std::chrono::milliseconds waited) {
    return unsentCount(left, device, name) + " dropped at exit: the display had not taken " +
           (left.operations == 1 ? "it" : "them") + " after " + seconds(waited);
}

std::string leftAtExitDuringCall(const Unsent& left, const std::string& device,
                                 const std::string& name) {
    return unsentCount(left, device, name) +
           " dropped at exit: the exit came during a call to the library (exit() from a signal "
           "handler? set a flag there and exit from the main loop)";
}

}  // namespace morvane::messages
