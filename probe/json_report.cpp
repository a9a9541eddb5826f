#include "probe/json_report.h"

#include <cstdio>

#include "morvane/messages/messages.h"
#include "probe/probe_messages.h"
#include "wire/address.h"
#include "wire/wiring.h"

namespace probe {

namespace {

using morvane::TakenFor;

// The write transactions listed, each in hex; "writes" counts them all.
constexpr std::size_t kListedWrites = 16;

std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

const char* boolean(bool value) {
    return value ? "true" : "false";
}

std::string list(const std::vector<std::string>& items) {
    std::string text = "[";
    for (const std::string& item : items) {
        text += (text.size() > 1 ? "," : "") + item;
    }
    return text + "]";
}

std::string bytes(const std::vector<std::uint8_t>& values) {
    std::string text;
    for (const std::uint8_t value : values) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", value);
        text += two;
    }
    return quoted(text);
}

constexpr std::pair<TakenFor, const char*> kTakenWords[] = {
    {TakenFor::module, "display"},
    {TakenFor::graphic, "graphic OLED"},
    {TakenFor::otherChip, "unknown"},
    {TakenFor::ioBoard, "I/O board"},
    {TakenFor::noDisplayBehind, "no display behind"},
    {TakenFor::notLookedAt, "not told apart"},
};

const char* takenWord(TakenFor taken) {
    for (const auto& [key, word] : kTakenWords) {
        if (key == taken) {
            return word;
        }
    }
    return "";
}

std::string device(const Findings& findings, const std::string& bus,
                   const morvane::TakenAddress& taken) {
    std::vector<std::string> writes;
    std::size_t count = 0;
    if (const auto found = findings.written->find({bus, taken.address});
        found != findings.written->end()) {
        count = found->second.size();
        for (const auto& write : found->second) {
            if (writes.size() < kListedWrites) {
                writes.push_back(bytes(write));
            }
        }
    }
    std::string text = "{\"address\":" + quoted(wire::hex(taken.address)) +
                       ",\"takenFor\":" + quoted(takenWord(taken.takenFor)) +
                       ",\"kind\":" + (taken.kind ? quoted(std::string(taken.kind->name)) : "null");
    text += ",\"backlightChip\":" +
            (taken.backlightChip ? quoted(wire::hex(*taken.backlightChip)) : std::string("null"));
    const auto wiring = findings.wirings.find({bus, taken.address});
    if (wiring != findings.wirings.end() && wiring->second.result) {
        text += ",\"wiring\":" + quoted(wire::boardName(wiring->second.board)) +
                ",\"readsBack\":" + boolean(wiring->second.readsBack);
    } else {
        text += ",\"wiring\":null,\"readsBack\":null";
    }
    text += ",\"said\":" + quoted(messages::takenFor(findings, bus, taken));
    return text + ",\"writes\":" + std::to_string(count) + ",\"written\":" + list(writes) + "}";
}

std::string skipped(const morvane::Adapter& adapter, const std::string& why) {
    return "{\"device\":" + quoted(adapter.device) + ",\"name\":" + quoted(adapter.name) +
           ",\"searched\":false,\"skipped\":" + quoted(why) + ",\"devices\":[]}";
}

std::string testObject(const DisplayTest& t) {
    std::string text = "{\"fault\":" + std::string(boolean(foundAFault(t)));
    text += ",\"readable\":" + std::string(boolean(t.readable));
    text += ",\"readsBack\":" + std::string(boolean(t.readsBack));
    text += ",\"readsSteady\":" + std::string(boolean(t.readsSteady));
    text += ",\"cgramCharacter\":" + (t.character ? std::to_string(*t.character) : "null");
    text += ",\"ramHolds\":" + std::string(boolean(t.ramHolds));
    text += ",\"nibbleLost\":" + std::string(boolean(t.nibbleLost));
    text += ",\"putBack\":" + std::string(boolean(t.putBack));
    text += ",\"returnHomeMicroseconds\":" +
            (t.busyFor ? std::to_string(t.busyFor->count()) : std::string("null"));
    text += ",\"datasheetMicroseconds\":" + std::to_string(kReturnHomeTime.count());
    text += ",\"stillBusy\":" + std::string(boolean(t.stillBusy));
    text += ",\"backlightSwitched\":" + std::string(boolean(t.backlightSwitched));
    std::vector<std::string> lines;
    for (const std::string& line : messages::test(t)) {
        lines.push_back(quoted(line));
    }
    return text + ",\"said\":" + list(lines) + "}";
}

}  // namespace

std::string jsonReport(const Findings& findings) {
    std::vector<std::string> adapters;
    for (const morvane::BusLookedAt& bus : findings.buses.buses) {
        std::vector<std::string> devices;
        for (const morvane::TakenAddress& taken : bus.answering) {
            devices.push_back(device(findings, bus.device, taken));
        }
        std::vector<std::string> outside;
        for (const std::uint8_t address : bus.outside) {
            outside.push_back(quoted(wire::hex(address)));
        }
        adapters.push_back(
            "{\"device\":" + quoted(bus.device) + ",\"name\":" + quoted(bus.name) +
            ",\"searched\":true,\"skipped\":null,\"devices\":" + list(devices) +
            ",\"outside\":" + list(outside) + ",\"failure\":" +
            (bus.failure ? quoted(morvane::messages::busFailure(*bus.failure)) : "null") + "}");
    }
    for (const morvane::Adapter& adapter : findings.buses.builtIn) {
        adapters.push_back(skipped(adapter, messages::builtInReason()));
    }
    for (const morvane::Adapter& adapter : findings.buses.behindTheSocket) {
        adapters.push_back(skipped(adapter, messages::behindTheSocketReason()));
    }
    std::vector<std::string> unusable;
    if (findings.buses.socketProblem) {
        unusable.push_back(quoted(morvane::messages::busFailure(*findings.buses.socketProblem)));
    }
    for (const morvane::BusError& error : findings.buses.unusable) {
        unusable.push_back(quoted(morvane::messages::busFailure(error)));
    }
    std::vector<std::string> roads;
    for (const morvane::BridgeRoad& road : findings.buses.roads) {
        roads.push_back(quoted(morvane::messages::road(road)));
    }
    const morvane::SearchResult& choice = findings.choice;
    std::string chosen = "null";
    if (choice.bus) {
        chosen = "{\"device\":" + quoted(choice.bus->device()) +
                 ",\"address\":" + quoted(wire::hex(choice.address)) +
                 ",\"kind\":" + quoted(std::string(choice.kind->name)) + "}";
    }
    std::vector<std::string> why;
    for (const std::string& line : morvane::messages::search(choice)) {
        why.push_back(quoted(line));
    }
    std::vector<std::string> advice;
    for (const std::string& line : messages::advice(findings)) {
        advice.push_back(quoted(line));
    }
    return "{\"adapters\":" + list(adapters) + ",\"unusable\":" + list(unusable) +
           ",\"bridges\":" + list(roads) + ",\"cutShort\":" + boolean(findings.buses.cutShort) +
           ",\"chosen\":" + chosen + ",\"choice\":" + quoted(messages::choice(findings)) +
           ",\"why\":" + list(why) +
           ",\"test\":" + (findings.test ? testObject(*findings.test) : "null") +
           ",\"advice\":" + list(advice) + "}\n";
}

}  // namespace probe
