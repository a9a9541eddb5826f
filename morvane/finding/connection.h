// The way to the display: finding it (which bus, which address, which kind of
// module and board), losing it, and reaching it again, at most once every
// kSearchInterval while nothing is found. What it reached is a link to the
// module's controller; what a fork's child keeps of it is the device's name.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "morvane/buses/bus.h"
#include "morvane/buses/turn.h"
#include "morvane/finding/discovery.h"
#include "morvane/finding/settings.h"
#include "morvane/kinds/board_detection.h"
#include "morvane/kinds/link.h"
#include "morvane/kinds/module_kinds.h"
#include "morvane/messages/failure_log.h"

namespace morvane {

class Connection {
public:
    using Clock = std::chrono::steady_clock;
    using Finder = std::function<SearchResult(const Settings&)>;

    static constexpr std::chrono::seconds kSearchInterval{3};

    // The module as a fork's parent left it: initialised, showing what it
    // should, at this address of the device, on this board.
    struct Reached {
        std::uint8_t address = 0;
        const ModuleKind* kind = nullptr;
        wire::Board board;
        bool readsBack = false;
    };

    // device and adapterName: the bus a parent process last reached, to name
    // it; parents: the module it left there, if it had one.
    Connection(Finder finder, std::string device, std::string adapterName,
               std::optional<Reached> parents = {})
        : finder_(std::move(finder)),
          device_(std::move(device)),
          adapterName_(std::move(adapterName)),
          parents_(std::move(parents)) {}

    enum class Reach {
        failed,
        anew,          // the board made ready: the module wants initialising
        asParentLeft,  // the module a fork's parent left, found where it was
    };
    // Looks for the display and makes its board ready; how it was found and
    // what stopped it are said on log, once. asked: by LCD_Init, which always
    // looks anew; otherwise at most once every kSearchInterval while nothing is
    // found. wait sleeps for the controller while the board is probed. A
    // fork's child that finds its parent's module where it was goes on with
    // it, unprobed: detection's probes would change the controller's mode.
    Reach reach(const Settings& settings, bool asked, FailureLog& log, const Wait& wait);
    bool reached() const { return bus_ != nullptr; }
    // The bus failed: dropped, and looked for again from now on. A display
    // that was in use is said to have gone away, on its own road, while it is
    // not found; and to answer again once it does.
    void lose(FailureLog& log);
    // Dropped at LCD_Init, which looks anew at once and initialises what it
    // finds, a fork's parent's module too.
    void drop();
    // After a power cut: the board made ready again.
    BusResult setUpAgain();
    // When to look again for a display not reached.
    Clock::time_point searchDueAt() const;

    // What was reached; only while reached().
    Link& link() { return *link_; }
    Bus& bus() { return *bus_; }
    std::uint8_t address() const { return address_; }
    // The module reached can be read back and checked.
    bool readsBack() const { return readsBack_; }
    // The controller of the module reached, or the one a module is expected to have.
    const Controller& controller() const;

    // Says a limit the bus learned since the last time, once.
    void sayNotes(FailureLog& log);

    // The module reached, for a fork's child; only while the library's thread is idle.
    std::optional<Reached> module() const;
    // Other programs on the display wait (morvane/buses/exclusion.h) from
    // hold() to release(): one call's transactions, a check's or a heal's.
    // Once another program has held it for the whole limit, it is said on
    // log, and units go on without waiting until it lets go.
    void hold(FailureLog& log);
    void release() { held_.reset(); }
    // Another program has been met holding the display.
    bool metAnother() const { return metAnother_; }
    // Whether another program (or this one's fork) may have held the display
    // since this one's last unit, as the lock file's count says; once each time.
    bool takeOthersHeld() { return std::exchange(othersHeld_, false); }

    // The device last reached and its kernel name, under keptMutex().
    std::string device() const { return device_; }
    std::string adapterName() const { return adapterName_; }
    std::mutex& keptMutex() const { return keptMutex_; }
    // In a fork's child: the parent's bus is dropped and never used, and so is
    // its copy of a lock the parent's thread held: closed, not let go, since
    // letting go would let go the parent's, and kept open it would outlive a
    // killed parent.
    void dropInChild() {
        if (held_) {
            held_->forget();
        }
        drop();
    }

private:
    BusResult setUp(const wire::Board& board);

    Finder finder_;
    std::unique_ptr<Bus> bus_;
    std::uint8_t address_ = 0;          // where the display answers on bus_
    const ModuleKind* kind_ = nullptr;  // the module's there
    wire::Board board_;
    std::unique_ptr<Link> link_;                 // over bus_: dropped with it
    std::optional<std::uint8_t> backlightChip_;  // lit with the board
    bool readsBack_ = false;
    std::optional<Clock::time_point> searchFailedAt_;
    std::optional<Clock::time_point> lostAt_;  // when bus_ was last dropped
    std::optional<Turn> held_;
    bool heldBackSaid_ = false;  // since a unit last had the lock
    bool metAnother_ = false;
    std::optional<std::uint64_t>
        lastCount_;  // the lock file's, as this program's last unit left it
    bool othersHeld_ = false;
    mutable std::mutex keptMutex_;  // over the device, which a fork copies
    std::string device_;
    std::string adapterName_;
    std::optional<Reached> parents_;  // until the first search
    // The display in use, and where it was, once lost; until it is found again.
    struct Lost {
        std::string device;
        std::string adapterName;
        std::uint8_t address = 0;
        bool said = false;  // that it went away
    };
    bool inUse_ = false;  // reached to the end: initialised and in use
    std::optional<Lost> lost_;
};

}  // namespace morvane
