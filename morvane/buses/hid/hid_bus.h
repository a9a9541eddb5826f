// A USB-I2C bridge as the library's bus: its protocol over its HID reports.
// Every program that has the bridge open gets a copy of each input report it
// sends: one transaction's reports go with the bridge held, and start with
// what others left passed over.
// A write longer than one of its reports is cut by Bus::send at whole units;
// a shorter limit the bridge turns down is learned, and kept for the rest of
// the process with the bridge (its kind and serial), whatever road reaches it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "morvane/buses/bus.h"
#include "morvane/buses/hid/bridge_kinds.h"
#include "morvane/buses/hid/hid_reports.h"

namespace morvane {

class HidBus final : public Bus {
public:
    struct Identity {
        std::string device;  // hid:cp2112:SERIAL, what lines name it by
        std::string name;    // its kind, and the road: "CP2112 on /dev/hidraw3"
        std::string bridge;  // what its learned limit is kept with
        // The platform's lock file for the display at an address behind it
        // (morvane/buses/exclusion.h); empty, or -1 from it: none.
        std::function<LockHandle(std::uint8_t)> lockFile;
        // Holds the whole bridge for one transaction against other programs
        // on it, until what it gives is released; empty: nothing to hold.
        std::function<std::shared_ptr<void>()> holdBridge;
    };

    // The bridge set up (100 kHz, its engine idle); address only names the
    // display in a failure.
    static OpenResult open(const BridgeKind& kind, std::unique_ptr<HidReports> hid,
                           Identity identity, std::uint8_t address);

    BusResult write(std::uint8_t address, std::span<const std::uint8_t> bytes) override;
    BusResult read(std::uint8_t address, std::span<std::uint8_t> into) override;
    LockHandle lockFile(std::uint8_t address) override;

private:
    HidBus(const BridgeKind& kind, std::unique_ptr<HidReports> hid, Identity identity);
    std::size_t longestWrite() const override;
    void rememberLimit(const LengthLimit& limit) override;
    BusResult result(const BridgeResult& done, Step step, std::uint8_t address,
                     std::size_t length) const;
    // One transaction's reports, the bridge held: what others' transactions
    // left in this program's copy of the input reports is passed over first.
    BridgeResult transaction(const std::function<BridgeResult()>& run);

    std::unique_ptr<HidReports> hid_;
    std::unique_ptr<BridgeProtocol> protocol_;
    Identity identity_;
};

}  // namespace morvane
