#include "morvane/finding/discovery.h"

#include <algorithm>
#include <memory>

#include "morvane/buses/open_bus.h"
#include "morvane/buses/turn.h"
#include "morvane/finding/control_byte_probe.h"
#include "morvane/kinds/backlight_chip.h"
#include "morvane/kinds/plate_check.h"
#include "wire/control_byte.h"

namespace morvane {

namespace {

// A read samples an expander's pins. An ST7032i or AiP31068 that acknowledges
// no read at all is found only where MORVANE_ADDRESS names its one address:
// by a lone control byte, which no chip known there takes as a command.
BusResult probe(Bus& bus, std::uint8_t address, bool named) {
    std::uint8_t pins[1] = {};  // an emulated adapter may pass the buffer on
    BusResult read = bus.read(address, pins);
    if (read.status == BusStatus::noAnswer && named && address == kUnreadableControllerAddress) {
        const std::uint8_t lone[] = {wire::control_byte::kCommandStream};
        return bus.write(address, lone);
    }
    return read;
}

bool amongControlByteAddresses(std::uint8_t address) {
    return address >= kControlByteFirst && address <= kControlByteLast;
}

// The buses to look at when no device is named: the virtual display's socket if
// one answers there, otherwise the adapters a module could be plugged into.
std::vector<std::unique_ptr<Bus>> busesToLookAt(const Settings& settings, const System& system,
                                                SearchResult& search) {
    std::vector<std::unique_ptr<Bus>> buses;
    search.socket = settings.device;
    OpenResult socket = system.openDefaultSocket(settings.device, settings.address);
    if (socket.bus) {
        buses.push_back(std::move(socket.bus));
        return buses;
    }
    if (isSocketProblem(socket.error)) {
        search.socketProblem = socket.error;
    }
    for (const Adapter& adapter : system.adapters()) {
        if (isBuiltInAdapter(adapter)) {
            search.builtIn.push_back(adapter);
            continue;
        }
        OpenResult opened = system.openDevice(adapter.device, settings.address);
        if (opened.bus) {
            buses.push_back(std::move(opened.bus));
        } else {
            search.unusable.push_back(opened.error);
        }
    }
    return buses;
}

// The buses of a search, each dropped at its first failure that is not a
// missing acknowledge: one failure an adapter, never sixteen. Probing stops
// when the search has spent its time, failures aside.
class SearchedBuses {
public:
    SearchedBuses(SearchResult& search, std::vector<std::unique_ptr<Bus>> buses)
        : search_(search), buses_(std::move(buses)) {}

    std::vector<std::unique_ptr<Bus>>& buses() { return buses_; }

    // Whether address acknowledges on bus; a failure drops the bus. named: the
    // address is MORVANE_ADDRESS's.
    bool answers(std::unique_ptr<Bus>& bus, std::uint8_t address, bool named = false) {
        if (!bus) {
            return false;
        }
        if (Clock::now() > deadline_) {
            search_.cutShort = true;
            return false;
        }
        const auto start = Clock::now();
        const BusResult probed = probe(*bus, address, named);
        if (probed || probed.status == BusStatus::noAnswer) {
            return static_cast<bool>(probed);
        }
        deadline_ += Clock::now() - start;
        drop(bus, probed.error);
        return false;
    }

    void drop(std::unique_ptr<Bus>& bus, const BusError& error) {
        search_.failures.push_back(error);
        bus.reset();
    }

private:
    using Clock = std::chrono::steady_clock;
    SearchResult& search_;
    std::vector<std::unique_ptr<Bus>> buses_;
    Clock::time_point deadline_ = Clock::now() + kSearchTime;
};

// What stands at an address a search checks.
enum class AtAddress { module, otherDevice, busFailed };

// Takes bus for the display at address when a module of a known kind is there.
// Its writes could end another program's E pulse: they wait for its unit to end.
AtAddress takeIfModule(SearchResult& search, SearchedBuses& looking, std::unique_ptr<Bus>& bus,
                       std::uint8_t address) {
    const Identification identified = [&] {
        const Turn unit(*bus, address);
        return identifyModule(*bus, address, search.addressSet && address == search.wanted);
    }();
    if (!identified.result) {
        looking.drop(bus, identified.result.error);
        return AtAddress::busFailed;
    }
    if (!identified.kind) {
        (identified.graphic ? search.graphic : search.notBackpacks)
            .push_back({bus->device(), address});
        return AtAddress::otherDevice;
    }
    // I/O and relay boards carry some chips too: a display must answer first,
    // unless MORVANE_WIRING says how the board is wired.
    if (identified.kind->displayMustAnswer && search.wiringSet != identified.kind->expander) {
        const PlateCheck check = [&] {
            const Turn unit(*bus, address);
            return checkPlate(*bus, address, identified.bank1, wire::kMcp23017PlateWiring);
        }();
        if (!check.result) {
            looking.drop(bus, check.result.error);
            return AtAddress::busFailed;
        }
        if (!check.displayAnswers) {
            search.noDisplayBehind.push_back({bus->device(), address, identified.kind});
            return AtAddress::otherDevice;
        }
    }
    // A controller with its own I2C interface: its backlight chip looked for now.
    if (!identified.kind->expander) {
        const FoundChip chip = findBacklightChip(*bus);
        if (!chip.result) {
            looking.drop(bus, chip.result.error);
            return AtAddress::busFailed;
        }
        search.backlightChip = chip.address;
    }
    search.kind = identified.kind;
    search.address = address;
    search.bus = std::move(bus);
    return AtAddress::module;
}

void lookInTheRanges(SearchResult& search, SearchedBuses& looking) {
    for (auto& bus : looking.buses()) {
        for (const AddressRange& range : moduleRanges()) {
            for (int address = range.first; address <= range.last; ++address) {
                const auto candidate = static_cast<std::uint8_t>(address);
                if (candidate != search.wanted && looking.answers(bus, candidate)) {
                    search.elsewhere.push_back({bus->device(), candidate});
                }
            }
        }
    }
    // What can be told apart by reads is told before the candidates are counted:
    // a graphic OLED or another chip is no candidate.
    std::vector<Answering> candidates;
    for (const Answering& answering : search.elsewhere) {
        if (!amongControlByteAddresses(answering.address)) {
            candidates.push_back(answering);
            continue;
        }
        for (auto& bus : looking.buses()) {
            if (bus && bus->device() == answering.device) {
                const Probed probed = [&] {
                    const Turn unit(*bus, answering.address);
                    return probeControlBytes(*bus, answering.address);
                }();
                if (!probed.result) {
                    looking.drop(bus, probed.result.error);
                } else if (probed.answering == WhatAnswers::graphicOrOled) {
                    search.graphic.push_back(answering);
                } else if (probed.answering == WhatAnswers::otherChip) {
                    search.notBackpacks.push_back(answering);
                } else {
                    candidates.push_back(answering);
                }
            }
        }
    }
    search.elsewhere = std::move(candidates);
    if (search.addressSet || search.elsewhere.size() != 1) {
        return;
    }
    const Answering only = search.elsewhere[0];
    for (auto& bus : looking.buses()) {
        if (bus && bus->device() == only.device &&
            takeIfModule(search, looking, bus, only.address) != AtAddress::module) {
            search.elsewhere.clear();
        }
    }
}

}  // namespace

System realSystem() {
    System system;
    system.openDevice = openDevice;
    system.openDefaultSocket = openDefaultSocket;
    return system;
}

SearchResult findDisplay(const Settings& settings, const System& system) {
    SearchResult search;
    search.wanted = settings.address;
    search.addressSet = settings.addressSet;
    if (settings.board) {
        search.wiringSet = settings.board->expander;
    }
    std::vector<std::unique_ptr<Bus>> buses;
    if (settings.defaultDevice) {
        buses = busesToLookAt(settings, system, search);
    } else if (OpenResult named = system.openDevice(settings.device, settings.address); named.bus) {
        buses.push_back(std::move(named.bus));
    } else {
        search.unusable.push_back(named.error);
    }
    std::vector<std::string> devices;
    for (const auto& bus : buses) {
        devices.push_back(bus->device());
        search.adapterNames[bus->device()] = bus->name();
    }

    SearchedBuses looking(search, std::move(buses));
    for (auto& bus : looking.buses()) {
        if (looking.answers(bus, search.wanted, search.addressSet) &&
            takeIfModule(search, looking, bus, search.wanted) == AtAddress::module) {
            return search;
        }
    }
    lookInTheRanges(search, looking);
    // What was looked at to the end: the buses that did not fail on the way.
    for (std::size_t i = 0; i < devices.size(); ++i) {
        if (looking.buses()[i] || (search.bus && search.bus->device() == devices[i])) {
            search.lookedAt.push_back(devices[i]);
        }
    }
    return search;
}

}  // namespace morvane
