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

std::vector<Answering> backpacksAnswering(std::vector<std::unique_ptr<Bus>>& buses,
                                          std::uint8_t skip) {
    std::vector<Answering> found;
    for (const auto& bus : buses) {
        for (const AddressRange& range : kBackpackRanges) {
            for (int address = range.first; address <= range.last; ++address) {
                const auto candidate = static_cast<std::uint8_t>(address);
                if (candidate != skip && probe(*bus, candidate)) {
                    found.push_back({bus->device(), candidate});
                }
            }
        }
    }
    return found;
}

enum class Checked { backpack, notBackpack, failed };

// Takes bus for the display at address when a backpack's expander is there.
Checked check(Search& search, std::unique_ptr<Bus>& bus, std::uint8_t address) {
    const Identified identified = identifyBackpack(*bus, address);
    if (!identified.result) {
        search.failed = identified.result.error;
        return Checked::failed;
    }
    if (!identified.expander) {
        search.notBackpacks.push_back({bus->device(), address});
        return Checked::notBackpack;
    }
    search.expander = *identified.expander;
    search.address = address;
    search.bus = std::move(bus);
    return Checked::backpack;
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
    for (const auto& bus : buses) {
        search.lookedAt.push_back(bus->device());
    }

    for (auto& bus : buses) {
        const BusResult probed = probe(*bus, search.wanted);
        if (probed) {
            const Checked checked = check(search, bus, search.wanted);
            if (checked == Checked::backpack || (checked == Checked::failed && buses.size() == 1)) {
                return search;
            }
            search.failed.reset();
            continue;
        }
        // Not a missing acknowledge but a refusal (a kernel driver holds the address,
        // the adapter failed): that is what the person must hear about.
        if (probed.status != BusStatus::noAnswer && buses.size() == 1) {
            search.failed = probed.error;
            return search;
        }
    }
    search.elsewhere = backpacksAnswering(buses, search.wanted);
    if (!search.addressSet && search.elsewhere.size() == 1) {
        const Answering only = search.elsewhere[0];
        for (auto& bus : buses) {
            if (bus && bus->device() == only.device &&
                check(search, bus, only.address) == Checked::notBackpack) {
                search.elsewhere.clear();
            }
        }
    }
    return search;
}

}  // namespace morvane
