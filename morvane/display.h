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
    static constexpr std::chrono::seconds kSearchInterval{3};

    using Finder = std::function<Search(const Settings&)>;

    explicit Display(Finder finder = [](const Settings& s) { return findDisplay(s); })
        : finder_(std::move(finder)) {}

    void init(const Settings& settings);
    void clear();
    void moveTo(std::uint8_t address);
    void print(std::string_view text);
    void cursor(bool on);

    // Time spent sleeping for the controller, in all.
    std::chrono::nanoseconds waited() const { return waited_; }

private:
    // Builds an operation's port bytes with build and sends them; where the bus
    // turns out to have gone, reaches it anew and carries the operation out there.
    void perform(const std::function<void()>& build, std::chrono::microseconds settle);
    // asked: by LCD_Init, which always looks anew; an operation does so at most
    // once every kSearchInterval while nothing is found.
    bool reachBus(bool asked = false);
    BusResult setUp(const wire::Board& board);
    BusResult initialise(bool readBack);
    BusResult initialiseOnce(bool readBack);
    BusResult transmit(std::chrono::microseconds settle);
    void payOwedWait();

    Finder finder_;
    FailureLog log_;
    std::optional<Settings> settings_;  // empty until the first init
    std::unique_ptr<Bus> bus_;
    std::uint8_t address_ = 0;  // where the display answers on bus_
    wire::Board board_;
    PortWriter writer_;
    std::chrono::steady_clock::time_point readyAt_{};
    std::optional<std::chrono::steady_clock::time_point> searchFailedAt_;
    std::chrono::nanoseconds waited_{};
};

}  // namespace morvane
