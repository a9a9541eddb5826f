#include "morvane/finding/discovery.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <set>
#include <utility>

#include "morvane/buses/open_bus.h"
#include "morvane/buses/platform_bridges.h"
#include "morvane/buses/turn.h"
#include "morvane/finding/control_byte_probe.h"
#include "morvane/kinds/backlight_chip.h"
#include "morvane/kinds/expander_link.h"
#include "wire/control_byte.h"
#include "wire/mcp23008.h"

namespace morvane {

namespace {

void noteRoad(SearchResult& search, const PluggedBridge& bridge,
              const std::vector<PluggedBridge>& all) {
    if (!bridge.road.empty()) {
        search.roads.push_back({bridgeDevice(bridge, all), bridge.kind, bridge.path,
                                bridge.heldByKernel, bridge.adapter});
    }
}

// A read samples an expander's pins. An ST7032i or AiP31068 that acknowledges
// no read at all is found only where MORVANE_ADDRESS names its one address, or
// names an address and MORVANE_CONTROLLER the controller there: by a lone
// control byte, which no chip known there takes as a command.
BusResult probe(Bus& bus, std::uint8_t address, bool named, bool controllerNamed) {
    std::uint8_t pins[1] = {};  // an emulated adapter may pass the buffer on
    BusResult read = bus.read(address, pins);
    if (read.status == BusStatus::noAnswer && named &&
        (address == kUnreadableControllerAddress || controllerNamed)) {
        const std::uint8_t lone[] = {wire::control_byte::kCommandStream};
        return bus.write(address, lone);
    }
    return read;
}

// The kind MORVANE_CONTROLLER names: one initialisation serves the ST7032i and
// the AiP31068.
const ModuleKind& kindNamed(NamedController controller) {
    return controller == NamedController::us2066 ? us2066Kind() : st7032Kind();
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
    search.i2cDevLooked = system.i2cDev;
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
    // Then the bridges no i2c-dev adapter stands for, each an adapter of its own.
    const std::vector<PluggedBridge> bridges = system.bridges();
    for (const PluggedBridge& bridge : bridges) {
        noteRoad(search, bridge, bridges);
        if (bridge.heldByKernel) {
            continue;  // its adapter, if i2c-dev made one, is among the adapters
        }
        OpenResult opened = system.openBridge(bridge, bridges, settings.address);
        if (opened.bus) {
            buses.push_back(std::move(opened.bus));
        } else {
            search.unusable.push_back(opened.error);
        }
    }
    return buses;
}

// The one bus MORVANE_DEVICE names: a bridge (hid:KIND..., /dev/hidrawN), or a
// device (an adapter, a socket).
OpenResult openNamed(const Settings& settings, const System& system, SearchResult& search) {
    const std::optional<BridgeChoice> choice = parseBridgeChoice(settings.device);
    if (!choice) {
        return system.openDevice(settings.device, settings.address);
    }
    const std::vector<PluggedBridge> bridges = system.bridges();
    const PluggedBridge* bridge = chosenBridge(*choice, bridges);
    if (!bridge) {
        BusError missing = systemError(settings.device, Step::open, settings.address, ENODEV);
        missing.cause = Cause::noBridge;
        return {nullptr, missing};
    }
    noteRoad(search, *bridge, bridges);
    if (bridge->heldByKernel) {
        BusError held =
            systemError(bridgeDevice(*bridge, bridges), Step::refuse, settings.address, EBUSY);
        held.cause = Cause::heldByKernel;
        held.adapterName = std::string(bridge->kind->name) + " on " + bridge->path;
        held.phrase = bridge->adapter;
        return {nullptr, held};
    }
    return system.openBridge(*bridge, bridges, settings.address);
}

// The buses of a search, each dropped at its first failure that is not a
// missing acknowledge: one failure an adapter, never sixteen. Probing stops
// when the search has spent its time, failures aside.
class SearchedBuses {
public:
    SearchedBuses(SearchResult& search, std::vector<std::unique_ptr<Bus>> buses,
                  LeftAlone& leftAlone, std::chrono::milliseconds time = kSearchTime)
        : search_(search),
          buses_(std::move(buses)),
          leftAlone_(leftAlone),
          deadline_(Clock::now() + time) {}

    LeftAlone& leftAlone() { return leftAlone_; }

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
        const BusResult probed = probe(*bus, address, named, search_.kindSet != nullptr);
        if (probed.status == BusStatus::noAnswer) {
            leftAlone_.forget(bus->device(), address);  // whatever comes there next is new
        }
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
    LeftAlone& leftAlone_;
    Clock::time_point deadline_;
};

// An MCP23008 whose RW is not wired cannot answer for a display behind it: it
// is taken for a backpack only with its pins as at power-on (every one an
// input) or as this library's set-up for one of its wirings leaves them. Any
// other output is an I/O board's.
bool pinsAsABackpacks(std::uint8_t iodir) {
    if (iodir == wire::mcp23008::kIodirAtPowerOn) {
        return true;
    }
    return std::any_of(wire::kNamedBoards.begin(), wire::kNamedBoards.end(),
                       [iodir](const wire::NamedBoard& named) {
                           return named.board.expander == wire::Expander::mcp23008 &&
                                  mcp23008Directions(named.board) == iodir;
                       });
}

// What stands at an address a search checks.
enum class AtAddress { module, otherDevice, busFailed };

// Takes bus for the display at address when a module of a known kind is there.
// Its writes could end another program's E pulse: they wait for its unit to end.
AtAddress takeIfModule(SearchResult& search, SearchedBuses& looking, std::unique_ptr<Bus>& bus,
                       std::uint8_t address) {
    const bool named = search.addressSet && address == search.wanted;
    if (!(named && search.kindSet) && looking.leftAlone().contains(bus->device(), address)) {
        search.notBackpacks.push_back({bus->device(), address});
        return AtAddress::otherDevice;
    }
    const Identification identified = [&]() -> Identification {
        if (named && search.kindSet) {
            return {{}, search.kindSet};  // the user's word, where reads may not tell
        }
        const Turn unit(*bus, address);
        return identifyModule(*bus, address, named);
    }();
    // A chip that refuses a byte is no expander: the bus itself is fine.
    if (!identified.result && identified.result.status != BusStatus::noAnswer) {
        looking.drop(bus, identified.result.error);
        return AtAddress::busFailed;
    }
    if (!identified.kind) {
        if (identified.graphic) {
            search.graphic.push_back({bus->device(), address, nullptr, identified.graphicFlagged});
        } else {
            search.notBackpacks.push_back({bus->device(), address});
            looking.leftAlone().add(bus->device(), address);
        }
        return AtAddress::otherDevice;
    }
    if (identified.iodir && search.wiringSet != identified.kind->expander &&
        !pinsAsABackpacks(*identified.iodir)) {
        search.ioBoards.push_back({bus->device(), address, identified.kind});
        return AtAddress::otherDevice;
    }
    // I/O and relay boards carry some chips too: a display must answer first,
    // unless MORVANE_WIRING says how the board is wired.
    if (identified.kind->displayCheck && search.wiringSet != identified.kind->expander) {
        const PlateCheck check = [&] {
            const Turn unit(*bus, address);
            return identified.kind->displayCheck(*bus, address, identified.bank1);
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
    // A board with a backlight chip of its own: the chip looked for now.
    if (identified.kind->hasBacklightChip) {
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

// At 0x3C-0x3E: whether the device may be a candidate, after the lone control
// bytes; a graphic OLED or another chip is noted, a failure drops the bus.
bool tellByControlBytes(SearchResult& search, SearchedBuses& looking, std::unique_ptr<Bus>& bus,
                        std::uint8_t address) {
    const Probed probed = [&] {
        const Turn unit(*bus, address);
        return probeControlBytes(*bus, address);
    }();
    if (!probed.result) {
        looking.drop(bus, probed.result.error);
    } else if (probed.answering == WhatAnswers::graphicOrOled) {
        search.graphic.push_back({bus->device(), address, nullptr, probed.flagged});
    } else if (probed.answering == WhatAnswers::otherChip) {
        search.notBackpacks.push_back({bus->device(), address});
        looking.leftAlone().add(bus->device(), address);
    } else {
        return true;
    }
    return false;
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
            (looking.leftAlone().contains(answering.device, answering.address) ? search.notBackpacks
                                                                               : candidates)
                .push_back(answering);
            continue;
        }
        for (auto& bus : looking.buses()) {
            if (bus && bus->device() == answering.device &&
                looking.leftAlone().contains(bus->device(), answering.address)) {
                search.notBackpacks.push_back(answering);
            } else if (bus && bus->device() == answering.device &&
                       tellByControlBytes(search, looking, bus, answering.address)) {
                candidates.push_back(answering);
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

bool LeftAlone::contains(const std::string& device, std::uint8_t address) const {
    const std::lock_guard lock(mutex_);
    return devices_.contains({device, address});
}

void LeftAlone::add(const std::string& device, std::uint8_t address) {
    const std::lock_guard lock(mutex_);
    devices_.insert({device, address});
}

void LeftAlone::forget(const std::string& device, std::uint8_t address) {
    const std::lock_guard lock(mutex_);
    devices_.erase({device, address});
}

System realSystem() {
    System system;
    system.openDevice = openDevice;
    system.openDefaultSocket = openDefaultSocket;
    // Never destroyed: the exit's drain may still search after the statics are gone.
    static const std::shared_ptr<LeftAlone>& processWide =
        *std::make_unique<std::shared_ptr<LeftAlone>>(std::make_shared<LeftAlone>()).release();
    system.leftAlone = processWide;
#ifdef _WIN32
    system.i2cDev = false;
    system.adapters = [] { return std::vector<Adapter>{}; };
#endif
    system.bridges = listPlatformBridges;
    system.openBridge = openPlatformBridge;
    return system;
}

namespace {

// A search's start: what the settings ask for, and the buses to look at.
std::vector<std::unique_ptr<Bus>> startSearch(SearchResult& search, const Settings& settings,
                                              const System& system) {
    search.wanted = settings.address;
    search.addressSet = settings.addressSet;
    if (settings.board) {
        search.wiringSet = settings.board->expander;
    }
    if (settings.controller) {
        search.kindSet = &kindNamed(*settings.controller);
    }
    std::vector<std::unique_ptr<Bus>> buses;
    if (settings.defaultDevice) {
        buses = busesToLookAt(settings, system, search);
    } else if (OpenResult named = openNamed(settings, system, search); named.bus) {
        buses.push_back(std::move(named.bus));
    } else {
        search.unusable.push_back(named.error);
    }
    return buses;
}

// How long the lists a device may go to were before it was told.
struct ListSizes {
    std::size_t graphic, ioBoards, noDisplayBehind;
};

// Every address a module could answer at, and the one asked for, in order.
std::set<std::uint8_t> moduleAddresses(std::uint8_t wanted) {
    std::set<std::uint8_t> addresses{wanted};
    for (const AddressRange& range : moduleRanges()) {
        for (int address = range.first; address <= range.last; ++address) {
            addresses.insert(static_cast<std::uint8_t>(address));
        }
    }
    return addresses;
}

// One bus, every address: each device that answers is told as the search would
// tell the one candidate it takes.
BusLookedAt lookAtBus(SearchResult& search, SearchedBuses& looking, std::unique_ptr<Bus>& bus,
                      bool outside) {
    BusLookedAt looked{bus->device(), bus->name(), {}, {}, {}};
    const std::set<std::uint8_t> addresses = moduleAddresses(search.wanted);
    for (const std::uint8_t address : addresses) {
        const bool named = search.addressSet && address == search.wanted;
        if (!looking.answers(bus, address, named)) {
            continue;
        }
        TakenAddress taken;
        taken.address = address;
        const ListSizes before{search.graphic.size(), search.ioBoards.size(),
                               search.noDisplayBehind.size()};
        const AtAddress at = takeIfModule(search, looking, bus, address);
        if (at == AtAddress::module) {
            taken.takenFor = TakenFor::module;
            taken.kind = std::exchange(search.kind, nullptr);
            taken.backlightChip = std::exchange(search.backlightChip, std::nullopt);
            bus = std::move(search.bus);
        } else if (at == AtAddress::otherDevice) {
            if (search.graphic.size() > before.graphic) {
                taken.takenFor = TakenFor::graphic;
                taken.toldByItsStatus = search.graphic.back().toldByItsStatus;
            } else if (search.ioBoards.size() > before.ioBoards) {
                taken.takenFor = TakenFor::ioBoard;
                taken.kind = search.ioBoards.back().kind;
            } else if (search.noDisplayBehind.size() > before.noDisplayBehind) {
                taken.takenFor = TakenFor::noDisplayBehind;
                taken.kind = search.noDisplayBehind.back().kind;
            } else {
                taken.takenFor = TakenFor::otherChip;
            }
        }
        looked.answering.push_back(taken);
        if (!bus) {
            break;
        }
    }
    for (int address = 0x08; outside && bus && address < 0x78; ++address) {
        const auto other = static_cast<std::uint8_t>(address);
        if (!addresses.contains(other) && looking.answers(bus, other)) {
            looked.outside.push_back(other);
        }
    }
    for (const BusError& failure : search.failures) {
        if (failure.device == looked.device) {
            looked.failure = failure;
        }
    }
    return looked;
}

}  // namespace

BusesLookedAt lookAtEveryAddress(const Settings& settings, bool outside,
                                 std::chrono::milliseconds time, const System& system) {
    SearchResult search;
    std::vector<std::unique_ptr<Bus>> buses = startSearch(search, settings, system);
    BusesLookedAt looked;
    looked.builtIn = search.builtIn;
    looked.unusable = search.unusable;
    looked.roads = search.roads;
    looked.socketProblem = search.socketProblem;
    // The virtual display's socket answered: the adapters are not searched.
    if (settings.defaultDevice && !buses.empty() && buses.front()->device() == settings.device) {
        for (const Adapter& adapter : system.adapters()) {
            (isBuiltInAdapter(adapter) ? looked.builtIn : looked.behindTheSocket)
                .push_back(adapter);
        }
    }
    SearchedBuses looking(search, std::move(buses), *system.leftAlone, time);
    for (auto& bus : looking.buses()) {
        if (bus) {
            looked.buses.push_back(lookAtBus(search, looking, bus, outside));
        }
    }
    looked.cutShort = search.cutShort;
    return looked;
}

SearchResult findDisplay(const Settings& settings, const System& system) {
    SearchResult search;
    std::vector<std::unique_ptr<Bus>> buses = startSearch(search, settings, system);
    std::vector<std::string> devices;
    for (const auto& bus : buses) {
        devices.push_back(bus->device());
        search.adapterNames[bus->device()] = bus->name();
    }

    SearchedBuses looking(search, std::move(buses), *system.leftAlone);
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
