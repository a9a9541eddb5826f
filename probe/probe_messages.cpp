#include "probe/probe_messages.h"

#include <cstdio>

#include "morvane/messages/messages.h"
#include "wire/address.h"
#include "wire/wiring.h"

namespace probe::messages {

namespace {

using morvane::TakenFor;
using wire::hex;

constexpr std::size_t kShownWrites = 8;  // a device's writes listed one by one up to this

std::string named(const std::string& device, const std::string& name) {
    return name.empty() ? device : device + " (" + name + ")";
}

std::string bytesText(const std::vector<std::uint8_t>& bytes) {
    std::string text;
    for (const std::uint8_t byte : bytes) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", byte);
        text += two;
    }
    return text;
}

// "1.52 ms"
std::string milliseconds(std::chrono::microseconds time) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f ms", static_cast<double>(time.count()) / 1000.0);
    return text;
}

std::string wiringText(const Findings& findings, const std::string& device, std::uint8_t address) {
    const auto found = findings.wirings.find({device, address});
    if (found == findings.wirings.end()) {
        return "";
    }
    const morvane::Detection& detection = found->second;
    if (!detection.result) {
        return "; the wiring search failed: " +
               morvane::messages::busFailure(detection.result.error);
    }
    if (detection.readsBack) {
        return ", wired " + wire::boardName(detection.board) + " (reads back)";
    }
    if (!morvane::canReadBack(detection.board)) {
        return ", wired " + wire::boardName(detection.board) +
               " as MORVANE_WIRING says (RW not wired: not read back)";
    }
    return ", but no wiring reads back: RW not wired, or no controller answers behind it (driven "
           "as " +
           wire::boardName(detection.board) + ")";
}

std::string rangesText() {
    std::string text;
    for (const morvane::AddressRange& range : morvane::moduleRanges()) {
        text += (text.empty() ? "" : ", ") + hex(range.first) + "-" + hex(range.last);
    }
    return text;
}

}  // namespace

std::string usage() {
    return "usage: morvane-probe [--all] [--json] [--test]";
}

std::string help() {
    return usage() +
           "\n"
           "Lists the I2C adapters the display library searches and what answers on each,\n"
           "tells each device apart as the library does, and says which display it would use.\n"
           "\n"
           "  --all    also list the devices that answer outside the display addresses\n"
           "           (by address only: nothing is written to them)\n"
           "  --json   one JSON document instead of lines\n"
           "  --test   test the chosen display: its RAM read back, Return Home's busy time,\n"
           "           the backlight off and on once; then advice\n"
           "  -h, --help, -v, --version\n"
           "\n"
           "Exit status: 0 a display was found, 1 none, 2 bad arguments, 3 --test found a fault.\n"
           "See morvane-probe(1).";
}

std::string builtInReason() {
    return "skipped: the computer's own (SMBus host or graphics link), never searched unless "
           "MORVANE_DEVICE names it";
}

std::string behindTheSocketReason() {
    return "skipped: the virtual display answers on its socket, and is searched alone";
}

std::string written(const Findings& findings, const std::string& device, std::uint8_t address,
                    bool display) {
    const auto found = findings.written->find({device, address});
    if (found == findings.written->end() || found->second.empty()) {
        return "nothing";
    }
    const auto& writes = found->second;
    if (display || writes.size() > kShownWrites) {
        return std::to_string(writes.size()) + " transactions";
    }
    std::string text;
    for (const auto& bytes : writes) {
        text += (text.empty() ? "" : ", ") + bytesText(bytes);
    }
    return text;
}

std::string takenFor(const Findings& findings, const std::string& device,
                     const morvane::TakenAddress& taken) {
    switch (taken.takenFor) {
        case TakenFor::module:
            if (taken.kind->expander) {
                return std::string(taken.kind->name) + " backpack" +
                       wiringText(findings, device, taken.address);
            }
            return morvane::describe(*taken.kind, taken.backlightChip) + " display";
        case TakenFor::graphic:
            return std::string("graphic OLED (SSD1306 or SH1106)") +
                   (taken.toldByItsStatus ? ", told by its status byte" : "") +
                   ": no character display, left alone";
        case TakenFor::ioBoard:
            return std::string(taken.kind->name) +
                   " with outputs no display's set-up leaves: an I/O board, left alone";
        case TakenFor::noDisplayBehind:
            return std::string(taken.kind->name) +
                   ": no display reads back through it (an I/O or relay board), left alone";
        case TakenFor::otherChip:
            return "unknown device: its reads fit no display, left alone";
        case TakenFor::notLookedAt:
            break;
    }
    return "answers; not told apart (the bus failed or time ran out first)";
}

std::string choice(const Findings& findings) {
    const morvane::SearchResult& search = findings.choice;
    if (!search.bus) {
        return "No display: the library would find none.";
    }
    std::string text =
        "The library would use " + morvane::describe(*search.kind, search.backlightChip) + " at " +
        hex(search.address) + " on " + named(search.bus->device(), search.bus->name());
    if (search.address == search.wanted) {
        return text + ": the address testlcd asks for.";
    }
    return text + ": the one display that answers in " + rangesText() + ".";
}

std::vector<std::string> test(const DisplayTest& test) {
    std::vector<std::string> lines;
    if (!test.result) {
        lines.push_back("Test: " + morvane::messages::busFailure(test.result.error));
        return lines;
    }
    if (!test.expander) {
        lines.push_back("Test: a controller with its own I2C interface is not read back here.");
        return lines;
    }
    if (!test.readable) {
        lines.push_back("Test: RW is not wired on this board: nothing can be read back.");
        return lines;
    }
    if (!test.readsBack) {
        lines.push_back("Test: nothing reads back: no wiring gives the controller's counter.");
        return lines;
    }
    lines.push_back(test.readsSteady ? "RAM: reads steady (DDRAM read twice alike)."
                                     : "RAM: reads come and go (DDRAM read twice, not alike).");
    if (test.everyCodeShown) {
        lines.push_back("CGRAM: not tested: all eight of its characters are on the display.");
    } else if (test.character) {
        const std::string code = hex(*test.character);
        lines.push_back(test.ramHolds ? "CGRAM: character " + code + " reads back as written."
                        : test.nibbleLost
                            ? "CGRAM: character " + code +
                                  " reads back with its halves swapped: a nibble lost."
                            : "CGRAM: character " + code + " does not read back as written.");
        lines.push_back(test.putBack
                            ? "CGRAM: character " + code + " put back as found."
                            : "CGRAM: character " + code + " could not be put back as found.");
    }
    if (test.stillBusy) {
        lines.push_back(
            "Return Home: still busy after " +
            milliseconds(std::chrono::duration_cast<std::chrono::microseconds>(kBusyGivenUp)) +
            " (the datasheet gives " + milliseconds(kReturnHomeTime) + ").");
    } else if (test.busyFor) {
        lines.push_back("Return Home: not busy " + milliseconds(*test.busyFor) +
                        " after it (the datasheet gives " + milliseconds(kReturnHomeTime) +
                        "; one busy-flag read here takes " + milliseconds(test.oneRead) + ").");
    }
    lines.push_back(test.backlightSwitched ? "Backlight: switched off and on once."
                                           : "Backlight: not wired to the expander, not switched.");
    return lines;
}

std::vector<std::string> advice(const Findings& findings) {
    std::vector<std::string> lines;
    if (!findings.test) {
        return lines;
    }
    const DisplayTest& t = *findings.test;
    if (!t.result || !t.expander) {
        return lines;
    }
    if (!t.readable || !t.readsBack) {
        lines.push_back(
            "Advice: RW is not wired (tied to ground), or no controller answers: nothing can be "
            "read back, so the probe cannot tell whether the display takes what it is sent.");
    } else if (t.nibbleLost) {
        lines.push_back(
            "Advice: a nibble was lost: check the E and D4-D7 wires, and that nothing else drives "
            "the display at the same time.");
    } else if (!t.readsSteady || (t.character && !t.ramHolds)) {
        lines.push_back(
            "Advice: reads come and go: check the pull-ups on SDA and SCL, the wiring, and whether "
            "a 5 V module sits on a 3.3 V bus (it needs a level shifter).");
    } else if (t.ramHolds && !t.stillBusy) {
        lines.push_back(
            "Advice: the controller's RAM reads back as written. If the glass shows nothing, turn "
            "the contrast potentiometer on the backpack slowly from one end to the other.");
    }
    if (t.stillBusy) {
        lines.push_back("Advice: the controller stays busy: power it off and on again.");
    }
    return lines;
}

std::vector<std::string> report(const Findings& findings) {
    std::vector<std::string> lines;
    const morvane::BusesLookedAt& buses = findings.buses;
    for (const morvane::BusLookedAt& bus : buses.buses) {
        lines.push_back(named(bus.device, bus.name));
        if (bus.answering.empty() && !bus.failure) {
            lines.push_back("  nothing answers at " + rangesText());
        }
        for (const morvane::TakenAddress& taken : bus.answering) {
            const bool display = taken.takenFor == TakenFor::module;
            lines.push_back("  " + hex(taken.address) + "  " +
                            takenFor(findings, bus.device, taken));
            lines.push_back("        written: " +
                            written(findings, bus.device, taken.address, display));
        }
        for (const std::uint8_t address : bus.outside) {
            lines.push_back("  " + hex(address) +
                            "  answers outside the display addresses: nothing written");
        }
        if (bus.failure) {
            lines.push_back("  dropped: " + morvane::messages::busFailure(*bus.failure));
        }
    }
    for (const morvane::Adapter& adapter : buses.builtIn) {
        lines.push_back(named(adapter.device, adapter.name) + ": " + builtInReason());
    }
    for (const morvane::Adapter& adapter : buses.behindTheSocket) {
        lines.push_back(named(adapter.device, adapter.name) + ": " + behindTheSocketReason());
    }
    for (const morvane::BridgeRoad& road : buses.roads) {
        lines.push_back(morvane::messages::road(road));
    }
    if (buses.socketProblem) {
        lines.push_back(morvane::messages::busFailure(*buses.socketProblem));
    }
    for (const morvane::BusError& error : buses.unusable) {
        lines.push_back(morvane::messages::busFailure(error));
    }
    if (buses.cutShort) {
        lines.push_back("The probe's time ran out before every address was looked at.");
    }
    lines.push_back(choice(findings));
    if (!findings.choice.bus) {
        for (const std::string& why : morvane::messages::search(findings.choice)) {
            lines.push_back("  " + why);
        }
    }
    if (findings.test) {
        for (const std::string& line : test(*findings.test)) {
            lines.push_back(line);
        }
    }
    for (const std::string& line : advice(findings)) {
        lines.push_back(line);
    }
    lines.push_back("The probe cannot see the glass: whether the text shows is for your eyes.");
    return lines;
}

}  // namespace probe::messages
