// A search over one adapter, /dev/i2c-1, that is the test's own model bus:
// each open gives the search a bus of its own over it, and no virtual display
// answers, so only what sits on that bus is found.
#pragma once

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "module_bus.h"
#include "morvane/finding/discovery.h"

namespace testing_support {

// A bus the search owns, over the one the test keeps.
class Forwarded final : public morvane::Bus {
public:
    explicit Forwarded(ModuleBus& kept) : Bus("/dev/i2c-1"), kept_(kept) {}
    morvane::BusResult write(std::uint8_t address, std::span<const std::uint8_t> bytes) override {
        return kept_.write(address, bytes);
    }
    morvane::BusResult read(std::uint8_t address, std::span<std::uint8_t> into) override {
        return kept_.read(address, into);
    }

private:
    ModuleBus& kept_;
};

inline morvane::System oneAdapterOver(ModuleBus& bus) {
    morvane::System system;
    system.adapters = [] { return std::vector<morvane::Adapter>{{"/dev/i2c-1", "bcm2835"}}; };
    system.openDevice = [&bus](const std::string&, std::uint8_t) {
        return morvane::OpenResult{std::make_unique<Forwarded>(bus), {}};
    };
    system.openDefaultSocket = [](const std::string& path, std::uint8_t address) {
        return morvane::OpenResult{
            nullptr, morvane::systemError(path, morvane::Step::connect, address, ENOENT)};
    };
    return system;
}

// With nothing set but the address to look at first.
inline morvane::Settings defaultSettingsLookingAt(std::uint8_t address) {
    morvane::Settings settings;
    settings.device = "/run/user/1000/morvane-lcd.sock";
    settings.defaultDevice = true;
    settings.address = address;
    return settings;
}

}  // namespace testing_support
