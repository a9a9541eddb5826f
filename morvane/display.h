// The display's protocol: initialisation, clear, positioning, text and cursor,
// written once against a bus. Each operation is one transaction unless the
// controller needs a wait inside it; a wait owed is paid before the next one.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "morvane/bus.h"
#include "morvane/discovery.h"
#include "morvane/failure_log.h"
#include "morvane/port_writer.h"
#include "morvane/settings.h"

namespace morvane {

class Display {
public:
    using Opener = std::function<OpenedBus(const Settings&)>;

    explicit Display(Opener opener = [](const Settings& s) { return findDisplay(s); })
        : opener_(std::move(opener)) {}

    void init(const Settings& settings);
    void clear();
    void moveTo(std::uint8_t address);
    void print(std::string_view text);
    void cursor(bool on);

    // Time spent sleeping for the controller, in all.
    std::chrono::nanoseconds waited() const { return waited_; }

private:
    enum class Sent { yes, no, busGone };

    // Builds an operation's port bytes with build and sends them; where the bus
    // turns out to have gone, reaches it anew and carries the operation out there.
    void perform(const std::function<void()>& build, std::chrono::microseconds settle);
    bool reachBus();
    std::string setUp(const wire::Board& board);
    bool initialise(bool readBack);
    Sent transmit(std::chrono::microseconds settle);
    void payOwedWait();

    Opener opener_;
    FailureLog log_;
    std::string goneLine_;              // how the bus was last found gone
    std::optional<Settings> settings_;  // empty until the first init
    std::unique_ptr<Bus> bus_;
    std::uint8_t address_ = 0;  // where the display answers on bus_
    wire::Board board_;
    PortWriter writer_;
    std::chrono::steady_clock::time_point readyAt_{};
    std::chrono::nanoseconds waited_{};
};

}  // namespace morvane
