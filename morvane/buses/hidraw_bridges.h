// The USB-I2C bridges on Linux's hidraw (/dev/hidrawN), told by their USB id
// (HIDIOCGRAWINFO). A bridge its kernel driver holds (hid-mcp2221, hid-cp2112,
// hid-ft260: sysfs shows the driver bound, and the i2c adapter it made) is
// listed as held, and never opened here: its i2c-dev adapter is the road to it.
// The folders are parameters so that a test can lay out a machine of its own.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "morvane/buses/bus.h"
#include "morvane/buses/hid/hid_reports.h"
#include "morvane/buses/hid/plugged_bridges.h"
#include "wire/unique_fd.h"

namespace morvane {

std::vector<PluggedBridge> listHidrawBridges(const std::string& devDir = "/dev",
                                             const std::string& sysDir = "/sys/class/hidraw");

// The bridge through its hidraw node, set up; all: the bridges listed with it,
// which its name depends on.
OpenResult openHidrawBridge(const PluggedBridge& bridge, const std::vector<PluggedBridge>& all,
                            std::uint8_t address);

// The lock file for the display at address behind the bridge so named; without
// an address, the whole bridge's, held for each transaction.
std::string bridgeLockPath(const std::string& bridge,
                           std::optional<std::uint8_t> address = std::nullopt);

// A hidraw node's reports. numbered: the device's reports carry IDs, which a
// read then starts with; otherwise the read's data gets a 0 put before it.
class HidrawReports final : public HidReports {
public:
    HidrawReports(wire::UniqueFd fd, bool numbered) : fd_(std::move(fd)), numbered_(numbered) {}

    HidResult send(std::span<const std::uint8_t> report) override;
    HidResult receive(std::vector<std::uint8_t>& report,
                      std::chrono::milliseconds timeout) override;
    HidResult setFeature(std::span<const std::uint8_t> report) override;
    HidResult getFeature(std::span<std::uint8_t> report) override;

private:
    wire::UniqueFd fd_;
    bool numbered_;
};

}  // namespace morvane
