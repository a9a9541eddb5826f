// Silicon Labs' CP2112 (USB 10C4:EA90), from its application note AN495:
// numbered reports, the configuration as feature reports
// (section 4), the transfers as interrupt reports (section 5).
#pragma once

#include <vector>

#include "morvane/buses/hid/bridge_protocol.h"

namespace morvane::cp2112 {

// Report IDs.
inline constexpr std::uint8_t kSmbusConfiguration = 0x06;      // 4.6, feature
inline constexpr std::uint8_t kDataReadRequest = 0x10;         // 5.1
inline constexpr std::uint8_t kDataReadForceSend = 0x12;       // 5.3
inline constexpr std::uint8_t kDataReadResponse = 0x13;        // 5.4
inline constexpr std::uint8_t kDataWrite = 0x14;               // 5.5
inline constexpr std::uint8_t kTransferStatusRequest = 0x15;   // 5.6
inline constexpr std::uint8_t kTransferStatusResponse = 0x16;  // 5.7
inline constexpr std::uint8_t kCancelTransfer = 0x17;          // 5.8

// SMBus Configuration, 4.6: clock speed in Hz (4 bytes, big-endian), the
// CP2112's own address, auto send read, write timeout and read timeout (ms, 2
// bytes each, 0 for none), SCL low timeout (on or off), retry time (2 bytes,
// the retries before a transfer fails, 0 for no limit).
inline constexpr std::size_t kConfigurationSize = 14;
inline constexpr std::size_t kClockSpeed = 1;
inline constexpr std::size_t kAutoSendRead = 6;
inline constexpr std::size_t kWriteTimeout = 7;
inline constexpr std::size_t kReadTimeout = 9;
inline constexpr std::size_t kSclLowTimeout = 11;
inline constexpr std::size_t kRetryTime = 12;
// A write of 61 bytes takes 5.6 ms at 100 kHz: a transfer not done in this
// long is ended by the CP2112 itself, so that a missing acknowledge (which it
// retries) or a held line end the transfer.
inline constexpr std::uint16_t kTimeoutMs = 25;
inline constexpr std::uint16_t kRetries = 1;

// Transfer Status Response, 5.7: status 0, then status 1 whose meaning depends on it.
inline constexpr std::uint8_t kIdle = 0x00;
inline constexpr std::uint8_t kBusy = 0x01;
inline constexpr std::uint8_t kComplete = 0x02;
inline constexpr std::uint8_t kError = 0x03;
// Status 1 after kError.
inline constexpr std::uint8_t kTimeoutAddressNacked = 0x00;
inline constexpr std::uint8_t kTimeoutBusNotFree = 0x01;
inline constexpr std::uint8_t kArbitrationLost = 0x02;
inline constexpr std::uint8_t kReadIncomplete = 0x03;
inline constexpr std::uint8_t kWriteIncomplete = 0x04;
inline constexpr std::uint8_t kSucceededAfterRetries = 0x05;

// The most data bytes a Data Write (5.5) or a Data Read Response (5.4) carries,
// and the longest read one Data Read Request asks for (5.1).
inline constexpr std::size_t kLongestWrite = 61;
inline constexpr std::size_t kDataPerResponse = 61;
inline constexpr std::size_t kLongestRead = 512;

class Protocol final : public BridgeProtocol {
public:
    using BridgeProtocol::BridgeProtocol;

    BridgeResult setUp() override;
    BridgeResult write(std::uint8_t address, std::span<const std::uint8_t> bytes) override;
    BridgeResult read(std::uint8_t address, std::span<std::uint8_t> into) override;
    BridgeResult cancel() override;
    std::size_t longestWrite() const override { return kLongestWrite; }

private:
    // The next input report with this ID, others (a late answer) passed over.
    BridgeResult receive(std::uint8_t id, std::vector<std::uint8_t>& report,
                         std::chrono::steady_clock::time_point deadline);
    // Polls the transfer's status until it is no longer busy.
    BridgeResult awaitTransfer(std::size_t length, bool started);
    BridgeResult readPart(std::uint8_t address, std::span<std::uint8_t> into);
};

}  // namespace morvane::cp2112
