// Finding the display: which bus, and which address on it.
//
// Bus: the one MORVANE_DEVICE names; otherwise the virtual display's socket when
// one answers there, else every i2c-dev adapter a module could be plugged into.
// Address: the one asked for; when nothing answers there and no address was
// set, the one backpack found in 0x20-0x27 or 0x38-0x3F. Addresses are only
// probed, with a one-byte read that merely samples an expander's pins; the one
// asked for, and the one found in the ranges, are then checked to be a module
// of a known kind (morvane/kinds/module_kinds.h) before anything else is written
// there; behind an MCP23017 a display must answer the busy-flag check of
// morvane/kinds/plate_check.h too, and an MCP23008 must have its pins as at
// power-on or as this library sets them up. Nothing is written anywhere else.
#pragma once

#include <array>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "morvane/buses/adapters.h"
#include "morvane/buses/bus.h"
#include "morvane/buses/hid/plugged_bridges.h"
#include "morvane/finding/settings.h"
#include "morvane/kinds/module_kinds.h"

namespace morvane {

// How long probing may take in all, failures aside (each costs one timeout).
inline constexpr std::chrono::milliseconds kSearchTime{1000};

// Devices whose reads fit no expander, by adapter and address: not looked at
// again while they answer there (a command chip takes a pointer byte as a
// command). Shared by the searches of a process.
class LeftAlone {
public:
    bool contains(const std::string& device, std::uint8_t address) const;
    void add(const std::string& device, std::uint8_t address);
    void forget(const std::string& device, std::uint8_t address);

private:
    mutable std::mutex mutex_;
    std::set<std::pair<std::string, std::uint8_t>> devices_;
};

// The buses of the machine: on Windows, the virtual display over TCP for the
// default socket, and no i2c-dev adapters.
struct System {
    bool i2cDev = true;  // adapters lists i2c-dev's
    std::function<std::vector<Adapter>()> adapters = [] { return listAdapters(); };
    std::function<OpenResult(const std::string&, std::uint8_t)> openDevice;
    std::function<OpenResult(const std::string&, std::uint8_t)> openDefaultSocket;
    std::shared_ptr<LeftAlone> leftAlone = std::make_shared<LeftAlone>();
    // The USB-I2C bridges plugged in, and one of them reached (all: the list it is in).
    std::function<std::vector<PluggedBridge>()> bridges = [] {
        return std::vector<PluggedBridge>{};
    };
    std::function<OpenResult(const PluggedBridge&, const std::vector<PluggedBridge>& all,
                             std::uint8_t)>
        openBridge;
};

// The machine as it is.
System realSystem();

// A bridge plugged in, and the road it is driven by.
struct BridgeRoad {
    std::string device;  // hid:cp2112:SERIAL
    const BridgeKind* kind = nullptr;
    std::string path;           // /dev/hidraw3
    bool heldByKernel = false;  // driven through the i2c-dev adapter its driver made
    std::string adapter;        // that adapter, where there is one
};

struct Answering {
    std::string device;
    std::uint8_t address;
    const ModuleKind* kind = nullptr;  // what answers there, where it is known
    bool toldByItsStatus = false;      // a graphic display's status, not reads of 0 alone
};

// What the search found, and what stood in its way, as plain values.
struct SearchResult {
    std::uint8_t wanted = 0;                // the address asked for
    bool addressSet = false;                // by MORVANE_ADDRESS: never switched
    std::string socket;                     // the virtual display's socket looked at, if any
    bool i2cDevLooked = true;               // the machine's i2c-dev adapters were listed
    std::optional<BusError> socketProblem;  // it is there, but cannot be used
    std::map<std::string, std::string> adapterNames;  // by device, the kernel's names
    std::vector<std::string> lookedAt;                // the buses probed, in order
    std::vector<Adapter> builtIn;                     // the computer's own, never probed
    std::vector<BridgeRoad> roads;                    // the bridges, where a platform has two roads
    std::vector<BusError> unusable;                   // buses that could not be opened
    std::vector<BusError> failures;                   // buses dropped from the search at a failure
    bool cutShort = false;                            // the search's time ran out
    std::vector<Answering> elsewhere;                 // answering in the ranges, not at wanted
    std::vector<Answering> notBackpacks;              // answering, but of no known kind: left alone
    // Chips through which no display reads back (I/O or relay boards): left alone.
    std::vector<Answering> noDisplayBehind;
    // MCP23008s with outputs no display's set-up leaves (I/O boards): left alone.
    std::vector<Answering> ioBoards;
    // MORVANE_WIRING names a wiring of this chip: it is driven without a display answering.
    std::optional<wire::Expander> wiringSet;
    std::vector<Answering> graphic;  // graphic OLEDs, told by reads: left alone
    // MORVANE_CONTROLLER names the kind at the address set: it is taken as named.
    const ModuleKind* kindSet = nullptr;

    std::unique_ptr<Bus> bus;          // chosen, when one was
    std::uint8_t address = 0;          // where the display answers on it
    const ModuleKind* kind = nullptr;  // the module's there
    // A controller with its own I2C interface's backlight chip, where one answers.
    std::optional<std::uint8_t> backlightChip;
};

SearchResult findDisplay(const Settings& settings, const System& system = realSystem());

// What each device that answers was taken for, address by address, by the
// search's own steps: for a person's look at the buses (morvane-probe), where
// the search itself stops at the first display. Every answering address in the
// ranges (and the one asked for) gets what the search would give it; nothing
// is chosen and no bus is kept.
enum class TakenFor {
    module,           // a module of a known kind
    graphic,          // a graphic OLED, told by reads: left alone
    otherChip,        // reads that fit no kind: left alone
    ioBoard,          // an MCP23008 with outputs no display's set-up leaves
    noDisplayBehind,  // a chip through which no display reads back
    notLookedAt,      // the bus failed, or the time ran out, before it was told
};

struct TakenAddress {
    std::uint8_t address = 0;
    TakenFor takenFor = TakenFor::notLookedAt;
    const ModuleKind* kind = nullptr;           // module, ioBoard, noDisplayBehind
    bool toldByItsStatus = false;               // graphic: by a status flag, not reads of 0 alone
    std::optional<std::uint8_t> backlightChip;  // beside a controller with its own I2C
};

struct BusLookedAt {
    std::string device;
    std::string name;                     // the kernel's, or the bus's own
    std::vector<TakenAddress> answering;  // in address order
    std::vector<std::uint8_t> outside;    // answering a read outside the ranges, if asked
    std::optional<BusError> failure;      // dropped at it
};

struct BusesLookedAt {
    std::vector<BusLookedAt> buses;  // in the search's order
    std::vector<Adapter> builtIn;    // the computer's own, never probed
    // i2c-dev adapters not searched because the virtual display answers on its socket.
    std::vector<Adapter> behindTheSocket;
    std::vector<BusError> unusable;  // buses that could not be opened
    std::vector<BridgeRoad> roads;   // the bridges, where a platform has two roads
    std::optional<BusError> socketProblem;
    bool cutShort = false;  // the time ran out
};

// outside: read every other address too (one byte each, nothing written). time:
// how long probing may take in all, failures aside.
BusesLookedAt lookAtEveryAddress(const Settings& settings, bool outside,
                                 std::chrono::milliseconds time,
                                 const System& system = realSystem());

}  // namespace morvane
