// One USB-I2C bridge's protocol, over its HID reports: the bus set to 100 kHz,
// one write or read transaction at a time, and the bridge's own cancel of its
// I2C engine after a transfer that did not end well. Every wait is bounded:
// a bridge that stops answering costs kReportWait a report, and a transfer
// that does not end kTransferWait beyond its own time on the wire.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>

#include "morvane/buses/hid/hid_reports.h"

namespace morvane {

inline constexpr std::chrono::milliseconds kReportWait{100};
inline constexpr std::chrono::milliseconds kTransferWait{50};
// The PCF8574's fastest clock, and every bridge's default.
inline constexpr unsigned kBridgeBusKhz = 100;

enum class BridgeStatus {
    done,
    noAnswer,  // nothing acknowledged the address (or a byte after it)
    refused,   // the bridge turned the request down before any start condition
    stuck,     // SCL or SDA held low, or the transfer did not end in time
    busy,      // another master has the bus (arbitration lost, bus busy)
    gone,      // the bridge was unplugged
    failed,    // the bridge's answer made no sense, or the platform failed
};

struct BridgeResult {
    BridgeStatus status = BridgeStatus::done;
    int error = 0;  // errno, for failed
    explicit operator bool() const { return status == BridgeStatus::done; }
};

class BridgeProtocol {
public:
    explicit BridgeProtocol(HidReports& hid) : hid_(hid) {}
    virtual ~BridgeProtocol() = default;

    // The I2C engine idle and the clock at kBridgeBusKhz.
    virtual BridgeResult setUp() = 0;
    // One transaction: start, the address, the bytes, stop.
    virtual BridgeResult write(std::uint8_t address, std::span<const std::uint8_t> bytes) = 0;
    virtual BridgeResult read(std::uint8_t address, std::span<std::uint8_t> into) = 0;
    // The bridge's own cancel or reset of its I2C engine, which frees the bus
    // where a slave does not hold it.
    virtual BridgeResult cancel() = 0;
    // The most bytes one write report carries.
    virtual std::size_t longestWrite() const = 0;

protected:
    // A platform's failure, as the protocols report it.
    static BridgeResult failedAt(const HidResult& result);
    HidReports& hid_;
};

// How long a transaction of `bytes` bytes, its address byte included, takes on
// the wire at kBridgeBusKhz: nine clocks a byte.
std::chrono::microseconds wireTimeOf(std::size_t bytes);

}  // namespace morvane
