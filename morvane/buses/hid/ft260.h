// FTDI's FT260 (USB 0403:6030), from AN_394, "User Guide for FT260": numbered
// reports; the chip's settings and the I2C status as feature reports (section
// 4.4, "System Setting", 4.5, "I2C Status"), the transfers as the I2C
// reports (4.6, "I2C Write Request" and "I2C Read Request", and the input
// report of data read).
#pragma once

#include <vector>

#include "morvane/buses/hid/bridge_protocol.h"

namespace morvane::ft260 {

inline constexpr std::uint8_t kSystemSetting = 0xA1;  // feature
inline constexpr std::uint8_t kResetI2c = 0x20;       // its request: the I2C engine reset
inline constexpr std::uint8_t kSetI2cClock = 0x22;    // its request: the clock in kHz, 2 bytes LE
inline constexpr std::uint8_t kI2cStatus = 0xC0;      // feature: the bus status, the clock
inline constexpr std::uint8_t kI2cReadRequest = 0xC2;
// I2C reports 0xD0-0xDE: report 0xD0 + n carries 4 (n + 1) data bytes.
inline constexpr std::uint8_t kFirstI2cReport = 0xD0;
inline constexpr std::uint8_t kLastI2cReport = 0xDE;
inline constexpr std::size_t kDataPerReport = 60;
inline constexpr std::size_t kLongestRead = 0xFFFF;

// The conditions of a request: a start, the bytes, a stop.
inline constexpr std::uint8_t kStartAndStop = 0x06;

// The I2C status's bus status bits.
inline constexpr std::uint8_t kControllerBusy = 0x01;  // the other bits mean nothing then
inline constexpr std::uint8_t kErrorCondition = 0x02;
inline constexpr std::uint8_t kAddressNacked = 0x04;
inline constexpr std::uint8_t kDataNacked = 0x08;
inline constexpr std::uint8_t kArbitrationLost = 0x10;
inline constexpr std::uint8_t kControllerIdle = 0x20;
inline constexpr std::uint8_t kBusBusy = 0x40;

inline constexpr std::size_t kStatusSize = 5;  // ID, bus status, clock (2), reserved

// The report that carries `bytes` data bytes.
constexpr std::uint8_t reportFor(std::size_t bytes) {
    return static_cast<std::uint8_t>(kFirstI2cReport + (bytes == 0 ? 0 : (bytes - 1) / 4));
}

class Protocol final : public BridgeProtocol {
public:
    using BridgeProtocol::BridgeProtocol;

    BridgeResult setUp() override;
    BridgeResult write(std::uint8_t address, std::span<const std::uint8_t> bytes) override;
    BridgeResult read(std::uint8_t address, std::span<std::uint8_t> into) override;
    BridgeResult cancel() override;
    std::size_t longestWrite() const override { return kDataPerReport; }

private:
    BridgeResult busStatus(std::uint8_t& status);
    // Polls the I2C status until the controller is done with the transfer.
    BridgeResult awaitTransfer(std::size_t length);
    BridgeResult outcome(std::uint8_t status);
};

}  // namespace morvane::ft260
