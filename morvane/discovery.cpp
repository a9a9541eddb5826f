#include "morvane/discovery.h"

#include <algorithm>
#include <memory>

#include "morvane/backpack_check.h"
#include "morvane/open_bus.h"

namespace morvane {

namespace {

BusResult probe(Bus& bus, std::uint8_t address) {
    std::uint8_t pins[1];
    return bus.read(address, pins);
}

// The buses to look at when no device is named: the virtual display's socket if
// one answers there, otherwise the adapters a module could be plugged into.
std::vector<std::unique_ptr<Bus>> busesToLookAt(const Settings& settings, const System& system,
                                                Search& search) {
    std::vector<std::unique_ptr<Bus>> buses;
    search.socket = settings.device;
    Opened socket = system.openDefaultSocket(settings.device, settings.address);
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
        Opened opened = system.openDevice(adapter.device, settings.address);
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
class Looking {
public:
    Looking(Search& search, std::vector<std::unique_ptr<Bus>> buses)
        : search_(search), buses_(std::move(buses)) {}

    std::vector<std::unique_ptr<Bus>>& buses() { return buses_; }

    // Whether address acknowledges on bus; a failure drops the bus.
    bool answers(std::unique_ptr<Bus>& bus, std::uint8_t address) {
        if (!bus) {
            return false;
        }
        if (Clock::now() > deadline_) {
            search_.cutShort = true;
            return false;
        }
        const auto start = Clock::now();
        const BusResult probed = probe(*bus, address);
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
    Search& search_;
    std::vector<std::unique_ptr<Bus>> buses_;
    Clock::time_point deadline_ = Clock::now() + kSearchTime;
};

enum class Checked { backpack, notBackpack, failed };

// Takes bus for the display at address when a backpack's expander is there.
Checked check(Search& search, Looking& looking, std::unique_ptr<Bus>& bus, std::uint8_t address) {
    const Identified identified = identifyBackpack(*bus, address);
    if (!identified.result) {
        looking.drop(bus, identified.result.error);
        return Checked::failed;
    }
    // An MCP23017 is not driven yet: nothing may be sent to it as to the others.
    if (!identified.expander || *identified.expander == wire::Expander::mcp23017) {
        search.notBackpacks.push_back({bus->device(), address});
        return Checked::notBackpack;
    }
    search.expander = *identified.expander;
    search.address = address;
    search.bus = std::move(bus);
    return Checked::backpack;
}

void lookInTheRanges(Search& search, Looking& looking) {
    for (auto& bus : looking.buses()) {
        for (const AddressRange& range : kBackpackRanges) {
            for (int address = range.first; address <= range.last; ++address) {
                const auto candidate = static_cast<std::uint8_t>(address);
                if (candidate != search.wanted && looking.answers(bus, candidate)) {
                    search.elsewhere.push_back({bus->device(), candidate});
                }
            }
        }
    }
    if (search.addressSet || search.elsewhere.size() != 1) {
        return;
    }
    const Answering only = search.elsewhere[0];
    for (auto& bus : looking.buses()) {
        if (bus && bus->device() == only.device &&
            check(search, looking, bus, only.address) != Checked::backpack) {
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

Search findDisplay(const Settings& settings, const System& system) {
    Search search;
    search.wanted = settings.address;
    search.addressSet = settings.addressSet;
    std::vector<std::unique_ptr<Bus>> buses;
    if (settings.defaultDevice) {
        buses = busesToLookAt(settings, system, search);
    } else if (Opened named = system.openDevice(settings.device, settings.address); named.bus) {
        buses.push_back(std::move(named.bus));
    } else {
        search.unusable.push_back(named.error);
    }
    std::vector<std::string> devices;
    for (const auto& bus : buses) {
        devices.push_back(bus->device());
        search.adapterNames[bus->device()] = bus->name();
    }

    Looking looking(search, std::move(buses));
    for (auto& bus : looking.buses()) {
        if (looking.answers(bus, search.wanted) &&
            check(search, looking, bus, search.wanted) == Checked::backpack) {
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
    // A failure on the one bus there was is the whole answer.
    if (devices.size() == 1 && !search.bus && search.failures.size() == 1) {
        search.failed = search.failures[0];
        search.failures.clear();
    }
    return search;
}

}  // namespace morvane
