// The display's five operations: initialisation, clear, positioning, text and
// cursor, written once against a link to the controller (morvane/finding/connection.h
// finds it). Each operation is one transaction unless the controller needs a
// wait inside it, or it is a long print, sent in pieces; a wait owed is paid
// before the next one. Whatever the bus does, the display keeps what it should
// show (morvane/display/shadow.h), and writes it back to a module reached anew or found
// to have lost it (morvane/display/heal.h).
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "morvane/display/heal.h"
#include "morvane/display/shadow.h"
#include "morvane/finding/connection.h"
#include "morvane/finding/discovery.h"
#include "morvane/finding/settings.h"
#include "morvane/messages/failure_log.h"

namespace morvane {

class Display {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr std::chrono::seconds kSearchInterval = Connection::kSearchInterval;
    // A print longer than one piece goes in transactions of at most this many
    // bytes (46 ms at 100 kHz), so that a later call can drop the rest.
    static constexpr std::size_t kPieceBytes = 512;

    using Finder = Connection::Finder;
    // The machine's own buses.
    static SearchResult findOnMachine(const Settings& settings) { return findDisplay(settings); }

    // What a fork's child takes from its parent's display: the settings and
    // what it should show; the device last reached, to name it; and the
    // module there, when the parent had finished with it.
    struct ForkCopy {
        std::optional<Settings> settings;
        Shadow shadow;
        std::string device;
        std::string adapterName;  // the kernel's, for an i2c-dev adapter
        std::optional<Connection::Reached> reached;
    };

    explicit Display(Finder finder = findOnMachine, ForkCopy kept = {});

    void init(const Settings& settings);
    void clear();
    void moveTo(std::uint8_t address);
    // Between two pieces, stop(characters left) may end the print there.
    using Stop = std::function<bool(std::size_t)>;
    void print(std::string_view text, const Stop& stop = {});
    void cursor(bool on);

    // The idle moment's work: looking again for a display that could not be
    // reached, checking one that reads back, or writing everything again
    // (MORVANE_REFRESH). When it is due next; empty when there is none.
    std::optional<Clock::time_point> idleWorkAt() const;
    void idle();

    ForkCopy kept() const;
    // Around fork(): what is kept held still while the process is copied; in
    // the child, the parent's bus is dropped and never used.
    void lockKept();
    void unlockKept();
    ForkCopy keptWhileLocked() const;
    void dropBusInChild() { connection_.dropInChild(); }
    // Only while the library's thread is idle: the module, if it is reached.
    std::optional<Connection::Reached> reached() const { return connection_.module(); }

    // Time spent sleeping for the controller, in all.
    std::chrono::nanoseconds waited() const { return waited_; }

private:
    // One call's transactions as a unit against other programs on the display:
    // held from when its bus is reached to the end of the call.
    struct Unit {
        Connection& connection;
        ~Unit() { connection.release(); }
    };

    // Builds an operation on the link with build, which says the wait owed
    // after it, and sends it; where the bus turns out to have gone, reaches it
    // anew and carries the operation out there. False when the operation could
    // not be built: no bus.
    bool perform(const std::function<std::chrono::microseconds()>& build);
    // Reaches the display, initialises it and shows what it should. asked: by
    // LCD_Init, which always looks anew.
    bool reachBus(bool asked = false);
    BusResult initialise(bool readBack);
    BusResult initialiseOnce(bool readBack);
    BusResult transmit(std::chrono::microseconds settle);
    void payOwedWait();
    // Initialises the controller again and writes back what it should show.
    bool showAgain();
    void check();
    void changeShadow(const std::function<void(Shadow&)>& change);
    // Another program may have written since this one's last call: no cell is sure.
    void forgetIfOthersHeld();

    FailureLog log_;
    std::optional<Settings> settings_;  // empty until the first init
    Shadow shadow_;
    mutable std::mutex keptMutex_;  // over settings_ and shadow_, which a fork copies
    Connection connection_;
    Heal heal_;
    // The last check found another program's text, left as it is: said once.
    bool othersShown_ = false;
    // Another program's text has been found: each print sets the counter first.
    bool shared_ = false;
    Clock::time_point readyAt_{};
    std::chrono::nanoseconds waited_{};
};

}  // namespace morvane
