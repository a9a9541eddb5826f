#include "morvane/discovery.h"

#include <memory>

#include "morvane/i2c_dev_bus.h"
#include "morvane/open_bus.h"
#include "wire/address.h"

namespace morvane {

namespace {

using wire::hex;

struct Candidate {
    std::size_t bus;
    std::uint8_t address;
};

BusResult probe(Bus& bus, std::uint8_t address) {
    std::uint8_t pins[1];
    return bus.read(address, pins);
}

bool answers(Bus& bus, std::uint8_t address) {
    return static_cast<bool>(probe(bus, address));
}

std::string joined(const std::vector<std::string>& parts, const char* separator = ", ") {
    std::string text;
    for (const std::string& part : parts) {
        text += (text.empty() ? "" : separator) + part;
    }
    return text;
}

std::string devicesOf(const std::vector<std::unique_ptr<Bus>>& buses) {
    std::vector<std::string> names;
    for (const auto& bus : buses) {
        names.push_back(bus->device());
    }
    return joined(names);
}

// The buses to look at when no device is named: the virtual display's socket if
// one answers there, otherwise the adapters a module could be plugged into.
std::vector<std::unique_ptr<Bus>> busesToLookAt(const Settings& settings, const System& system,
                                                OpenedBus& result) {
    std::vector<std::unique_ptr<Bus>> buses;
    bool refused = false;
    OpenedBus socket = system.openDefaultSocket(settings.device, settings.address, refused);
    if (socket.bus) {
        buses.push_back(std::move(socket.bus));
        return buses;
    }
    if (refused) {
        result.notes.push_back(socket.error);
    }
    std::vector<std::string> unusable, builtIn;
    const std::vector<Adapter> adapters = system.adapters();
    for (const Adapter& adapter : adapters) {
        if (isBuiltInAdapter(adapter.name)) {
            builtIn.push_back(adapter.device + " (" + adapter.name + ")");
            continue;
        }
        OpenedBus opened = system.openDevice(adapter.device, settings.address);
        if (opened.bus) {
            buses.push_back(std::move(opened.bus));
        } else {
            unusable.push_back(opened.error);
        }
    }
    if (buses.empty()) {
        if (!unusable.empty()) {
            result.error = joined(unusable, "; ");
        } else if (!builtIn.empty()) {
            result.error =
                "no display found: no virtual display answers, and the only I2C "
                "adapters are the computer's own, never probed unless MORVANE_DEVICE "
                "names one: " +
                joined(builtIn);
        } else {
            result.error = "no display found: no virtual display answers on " + settings.device +
                           " (start lcdsim), and there is no I2C adapter" + i2cDevMissingAdvice();
        }
    }
    return buses;
}

std::vector<Candidate> backpacksAnswering(std::vector<std::unique_ptr<Bus>>& buses,
                                          std::uint8_t skip) {
    std::vector<Candidate> found;
    for (std::size_t index = 0; index < buses.size(); ++index) {
        for (const auto& range : kBackpackRanges) {
            for (int address = range[0]; address <= range[1]; ++address) {
                const auto candidate = static_cast<std::uint8_t>(address);
                if (candidate != skip && answers(*buses[index], candidate)) {
                    found.push_back({index, candidate});
                }
            }
        }
    }
    return found;
}

std::string addressesOf(const std::vector<Candidate>& found,
                        const std::vector<std::unique_ptr<Bus>>& buses, bool withDevice) {
    std::vector<std::string> names;
    for (const Candidate& c : found) {
        names.push_back(withDevice ? buses[c.bus]->device() + " at " + hex(c.address)
                                   : hex(c.address));
    }
    return joined(names);
}

}  // namespace

System realSystem() {
    System system;
    system.openDevice = openDevice;
    system.openDefaultSocket = openDefaultSocket;
    return system;
}

OpenedBus findDisplay(const Settings& settings, const System& system) {
    OpenedBus result;
    std::vector<std::unique_ptr<Bus>> buses;
    if (settings.defaultDevice) {
        buses = busesToLookAt(settings, system, result);
    } else if (OpenedBus named = system.openDevice(settings.device, settings.address); named.bus) {
        buses.push_back(std::move(named.bus));
    } else {
        result.error = named.error;
    }
    if (buses.empty()) {
        return result;
    }

    const std::uint8_t wanted = settings.address;
    for (auto& bus : buses) {
        const BusResult probed = probe(*bus, wanted);
        if (probed) {
            result.bus = std::move(bus);
            result.address = wanted;
            return result;
        }
        // Not a missing acknowledge but a refusal (a kernel driver holds the address,
        // the adapter failed): that is what the person must hear about.
        if (probed.status != BusStatus::noAnswer && buses.size() == 1) {
            result.error = probed.line;
            return result;
        }
    }
    const std::vector<Candidate> found = backpacksAnswering(buses, wanted);
    const bool oneBus = buses.size() == 1;
    const std::string where = oneBus ? buses[0]->device() + ": " : std::string();
    const std::string nothing = where + "nothing answers at " + hex(wanted);
    if (settings.addressSet) {
        result.error = nothing + " (MORVANE_ADDRESS); " +
                       (found.empty() ? "nothing answers in 0x20-0x27 or 0x38-0x3f either"
                                      : addressesOf(found, buses, !oneBus) +
                                            (found.size() == 1 ? " answers" : " answer"));
        return result;
    }
    if (found.size() == 1) {
        const Candidate& only = found[0];
        const std::string at = hex(only.address);
        result.notes.push_back((oneBus ? where : buses[only.bus]->device() + ": ") +
                               "nothing answers at " + hex(wanted) + "; the display answers at " +
                               at + " (set MORVANE_ADDRESS=" + at + " to choose it)");
        result.bus = std::move(buses[only.bus]);
        result.address = only.address;
        return result;
    }
    if (found.empty()) {
        result.error =
            (oneBus ? nothing : devicesOf(buses) + ": nothing answers at " + hex(wanted)) +
            ", nor anywhere in 0x20-0x27 or 0x38-0x3f: check the module's wiring "
            "and power";
        return result;
    }
    const bool sameBus = std::all_of(found.begin(), found.end(),
                                     [&](const Candidate& c) { return c.bus == found[0].bus; });
    result.error =
        (sameBus ? buses[found[0].bus]->device() + ": " : std::string()) + "nothing answers at " +
        hex(wanted) + "; " + addressesOf(found, buses, !sameBus) + " answer: set " +
        (sameBus ? "MORVANE_ADDRESS" : "MORVANE_DEVICE and MORVANE_ADDRESS") + " to one of them";
    return result;
}

}  // namespace morvane
