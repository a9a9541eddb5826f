// The bus as the virtual display sees it (wire/framing.h): each packet is one I2C
// transaction, and each gets an answer. The display answers its own address (the
// backpack module, or a controller with its own I2C interface in its place),
// other devices on the bus (not displays) answer theirs, and the rest goes to
// nobody.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "lcdsim/model/bus_device.h"
#include "lcdsim/model/control_byte_display.h"
#include "lcdsim/model/module.h"
#include "lcdsim/model/pca9633.h"
#include "wire/framing.h"

namespace lcd {

class PacketReceiver {
public:
    // extraDevices: addresses where something that is not a display acknowledges:
    // it takes every byte written and ignores it, and reads give 0xFF.
    explicit PacketReceiver(std::uint8_t address, std::set<std::uint8_t> extraDevices = {},
                            wire::Board board = {})
        : module_(board), address_(address), extraDevices_(std::move(extraDevices)) {}

    // A bare MCP23017 at address, as on an I/O board: its pins wired to nothing.
    void addBareMcp23017(std::uint8_t address) { bareChips_.try_emplace(address); }

    // One request in; its answer, to send back to the client that asked.
    std::vector<std::uint8_t> take(std::span<const std::uint8_t> packet);

    // A controller with its own I2C interface answers the display's address in
    // the module's place; a backlight chip lights its glass.
    void setControlByteDisplay(std::unique_ptr<ControlByteDisplay> display);
    void setBacklightChip(std::unique_ptr<Pca9633> chip);
    // Another device on the bus, at the addresses it answers.
    void addDevice(std::unique_ptr<BusDevice> device);

    // A write that reached an address worth saying (a graphic display, a backlight
    // chip's All-Call or reset address): where, what it is, and the bytes.
    struct NotedWrite {
        std::uint8_t address;
        std::string what;
        std::vector<std::uint8_t> bytes;
    };
    std::function<void(const NotedWrite&)> onNotedWrite;

    // What the glass shows: the controller's state, whether its text is shown and
    // its panel lit, and the backlight chip's colour where there is one.
    const Controller& controller() const;
    bool glassShows() const;
    bool backlightLit() const;
    std::optional<Rgb> backlightColour() const;
    // Pulling the display's supply: the module or controller, and its backlight chip.
    void powerCycle();

    Module& module() { return module_; }
    const Module& module() const { return module_; }
    const ControlByteDisplay* controlByteDisplay() const { return display_; }
    const Pca9633* backlightChip() const { return backlight_; }
    std::uint8_t address() const { return address_; }
    const std::set<std::uint8_t>& extraDevices() const { return extraDevices_; }
    const std::map<std::uint8_t, Mcp23017>& bareChips() const { return bareChips_; }
    // Every address but the display's where something answers.
    std::set<std::uint8_t> otherDevices() const;
    std::uint64_t transactions() const { return transactions_; }
    std::uint64_t bytes() const { return bytes_; }
    // The last address that a write went to and nothing answered.
    std::optional<std::uint8_t> unanswered() const { return unanswered_; }

private:
    BusDevice* deviceAt(std::uint8_t address, bool read) const;
    std::vector<std::uint8_t> serve(BusDevice& device, const wire::framing::Request& request);

    Module module_;
    std::vector<std::unique_ptr<BusDevice>> devices_;
    ControlByteDisplay* display_ = nullptr;
    Pca9633* backlight_ = nullptr;
    std::uint8_t address_;
    std::set<std::uint8_t> extraDevices_;
    std::map<std::uint8_t, Mcp23017> bareChips_;
    std::uint64_t transactions_ = 0;
    std::uint64_t bytes_ = 0;
    std::optional<std::uint8_t> unanswered_;
};

}  // namespace lcd
