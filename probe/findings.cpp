#include "probe/findings.h"

#include <thread>

#include "morvane/buses/turn.h"
#include "wire/hd44780.h"

namespace probe {

namespace {

void sleep(std::chrono::microseconds time) {
    std::this_thread::sleep_for(time);
}

// The board found as LCD_Init finds it, under the display's lock. The wake-ups
// may leave the controller in one-line mode; two lines, as the library sets
// them, are put back where a wiring read back, on the wiring's interface
// width. What the display shows stays.
morvane::Detection findWiring(morvane::Bus& bus, std::uint8_t address,
                              const morvane::ModuleKind& kind, const morvane::Settings& settings) {
    const morvane::Turn unit(bus, address);
    morvane::Detection detection = morvane::detectBoard(bus, address, kind, settings, sleep);
    if (detection.result && detection.readsBack) {
        const std::unique_ptr<morvane::Link> link = kind.link(bus, address, detection.board);
        const bool eightBit = link->interfaceWidth() == 8;
        link->instruction(wire::hd44780::kFunctionSet | wire::hd44780::kTwoLines |
                          (eightBit ? wire::hd44780::kEightBitInterface : 0));
        detection.result = link->flush();
    }
    return detection;
}

// The settings that name one device at one address, for a module not chosen.
morvane::Settings naming(morvane::Settings settings, const std::string& device,
                         std::uint8_t address) {
    settings.device = device;
    settings.defaultDevice = false;
    settings.address = address;
    settings.addressSet = true;
    return settings;
}

}  // namespace

Findings probeTheBuses(const morvane::Settings& settings, const Asked& asked) {
    Findings findings;
    findings.settings = settings;
    const morvane::System system = recordingSystem(findings.written);
    findings.buses = morvane::lookAtEveryAddress(settings, asked.outside, kProbeTime, system);
    findings.choice = morvane::findDisplay(settings, system);
    const morvane::SearchResult& choice = findings.choice;
    for (const morvane::BusLookedAt& bus : findings.buses.buses) {
        for (const morvane::TakenAddress& taken : bus.answering) {
            if (taken.takenFor != morvane::TakenFor::module || !taken.kind->expander) {
                continue;
            }
            const bool chosen =
                choice.bus && choice.bus->device() == bus.device && choice.address == taken.address;
            morvane::SearchResult named;
            if (!chosen) {
                named = morvane::findDisplay(naming(settings, bus.device, taken.address), system);
            }
            const morvane::SearchResult& reached = chosen ? choice : named;
            if (reached.bus && reached.kind == taken.kind) {
                findings.wirings[{bus.device, taken.address}] =
                    findWiring(*reached.bus, taken.address, *taken.kind, settings);
            }
        }
    }
    if (asked.test && choice.bus) {
        const auto wiring = findings.wirings.find({choice.bus->device(), choice.address});
        morvane::Detection detection;
        detection.kind = choice.kind;
        if (wiring != findings.wirings.end()) {
            detection = wiring->second;
        } else if (choice.kind->expander) {
            detection = findWiring(*choice.bus, choice.address, *choice.kind, settings);
            findings.wirings[{choice.bus->device(), choice.address}] = detection;
        }
        findings.test = testDisplay(*choice.bus, choice.address, *choice.kind, detection);
    }
    return findings;
}

int exitStatus(const Findings& findings) {
    if (!findings.choice.bus) {
        return 1;
    }
    return findings.test && foundAFault(*findings.test) ? 3 : 0;
}

}  // namespace probe
