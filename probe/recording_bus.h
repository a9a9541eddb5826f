// A bus that keeps what was written through it, by address: so that the probe
// can say what each device got, and a test can hold it to the library's rules.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "morvane/buses/bus.h"
#include "morvane/finding/discovery.h"

namespace probe {

// The write transactions each device got, in order, by bus and address.
using Written =
    std::map<std::pair<std::string, std::uint8_t>, std::vector<std::vector<std::uint8_t>>>;

class RecordingBus final : public morvane::Bus {
public:
    RecordingBus(std::unique_ptr<morvane::Bus> bus, std::shared_ptr<Written> written)
        : Bus(bus->device(), bus->name()), bus_(std::move(bus)), written_(std::move(written)) {}

    morvane::BusResult write(std::uint8_t address, std::span<const std::uint8_t> bytes) override;
    morvane::BusResult read(std::uint8_t address, std::span<std::uint8_t> into) override {
        return bus_->read(address, into);
    }
    bool readsMany() const override { return bus_->readsMany(); }
    morvane::LockHandle lockFile(std::uint8_t address) override { return bus_->lockFile(address); }

private:
    std::unique_ptr<morvane::Bus> bus_;
    std::shared_ptr<Written> written_;
};

// The machine as it is, every bus it opens recording into written.
morvane::System recordingSystem(std::shared_ptr<Written> written);

}  // namespace probe
