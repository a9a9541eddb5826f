// The display's protocol: initialisation, clear, positioning, text and cursor,
// written once against a bus. Each operation is one transaction unless the
// controller needs a wait inside it, or it is a long print, sent in pieces; a
// wait owed is paid before the next one. Whatever the bus does, the display
// keeps what it should show (morvane/shadow.h), and writes it back to a module
// reached anew or found to have lost it (morvane/heal.h).
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "morvane/bus.h"
#include "morvane/control_byte_writer.h"
#include "morvane/discovery.h"
#include "morvane/failure_log.h"
#include "morvane/port_writer.h"
#include "morvane/settings.h"
#include "morvane/shadow.h"

namespace morvane {

class Display {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr std::chrono::seconds kSearchInterval{3};
    // A print longer than one piece goes in transactions of at most this many
    // bytes (46 ms at 100 kHz), so that a later call can drop the rest.
    static constexpr std::size_t kPieceBytes = 512;

    using Finder = std::function<Search(const Settings&)>;
    // The machine's own buses.
    static Search findOnMachine(const Settings& settings) { return findDisplay(settings); }

    // What a fork's child takes from its parent's display: the settings and
    // what it should show; and the device last reached, to name it.
    struct Kept {
        std::optional<Settings> settings;
        Shadow shadow;
        std::string device;
        std::string adapterName;  // the kernel's, for an i2c-dev adapter
    };

    explicit Display(Finder finder = findOnMachine, Kept kept = {});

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

    Kept kept() const;
    // Around fork(): what is kept held still while the process is copied; in
    // the child, the parent's bus is dropped and never used.
    void lockKept() { keptMutex_.lock(); }
    void unlockKept() { keptMutex_.unlock(); }
    Kept keptWhileLocked() const;
    void dropBusInChild() { bus_.reset(); }

    // Time spent sleeping for the controller, in all.
    std::chrono::nanoseconds waited() const { return waited_; }

private:
    // Builds an operation's port bytes with build and sends them; where the bus
    // turns out to have gone, reaches it anew and carries the operation out there.
    // False when the operation could not be built: no bus.
    bool perform(const std::function<void()>& build, std::chrono::microseconds settle);
    // asked: by LCD_Init, which always looks anew; an operation does so at most
    // once every kSearchInterval while nothing is found.
    bool reachBus(bool asked = false);
    BusResult setUp(const wire::Board& board);
    bool reached(bool readBack);
    bool reachedController();
    void restoreShadow();
    BusResult initialise(bool readBack);
    BusResult initialiseOnce(bool readBack);
    BusResult transmit(std::chrono::microseconds settle);
    // What is being built, to the board's link: its expander's port, or a
    // controller's control bytes (an address set put where its lines start).
    void instruction(std::uint8_t value);
    void data(std::uint8_t value);
    std::size_t dataFitting(std::size_t budget) const;
    std::vector<std::uint8_t> take();
    std::chrono::microseconds clearTime() const;
    BusResult initialiseController();
    void payOwedWait();
    void lost();
    // Initialises the controller again and writes back what it should show.
    bool showAgain();
    void check();
    void keep(const std::function<void(Shadow&)>& change);

    Finder finder_;
    FailureLog log_;
    std::optional<Settings> settings_;  // empty until the first init
    Shadow shadow_;
    std::string device_;  // the bus last reached
    std::string adapterName_;
    mutable std::mutex keptMutex_;  // over settings_, shadow_ and the device, which a fork copies
    std::unique_ptr<Bus> bus_;
    std::uint8_t address_ = 0;  // where the display answers on bus_
    wire::Board board_;
    PortWriter writer_;
    // A controller with its own I2C interface, where the search found one, and its
    // backlight chip; writer_ is then unused.
    const ControlByteController* controller_ = nullptr;
    std::optional<std::uint8_t> backlightChip_;
    ControlByteWriter controlBytes_;
    bool readsBack_ = false;  // the board found on bus_ can be checked
    Clock::time_point readyAt_{};
    std::optional<Clock::time_point> searchFailedAt_;
    std::optional<Clock::time_point> lostAt_;  // when bus_ was last dropped
    Clock::time_point checkAt_{};
    Clock::time_point refreshAt_{};
    std::optional<Clock::time_point> healSaidAt_;
    std::chrono::nanoseconds waited_{};
};

}  // namespace morvane
