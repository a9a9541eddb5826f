// Microchip's MCP2221 and MCP2221A (USB 04D8:00DD), from the data sheet's
// section 3.1, "USB HID Commands/Responses" (DS20005292, DS20005565): every
// command is one 64-byte output report, without a report ID, answered by one
// 64-byte input report that echoes its command code.
#pragma once

#include <array>

#include "morvane/buses/hid/bridge_protocol.h"

namespace morvane::mcp2221 {

// The report's size, without its report ID.
inline constexpr std::size_t kReportSize = 64;
// Command codes (3.1.1, 3.1.5, 3.1.8, 3.1.10).
inline constexpr std::uint8_t kStatusSetParameters = 0x10;
inline constexpr std::uint8_t kWriteData = 0x90;
inline constexpr std::uint8_t kReadData = 0x91;
inline constexpr std::uint8_t kGetData = 0x40;
// Status/Set Parameters, Table 3-1: byte 2 cancels the transfer, byte 3 says
// that byte 4 is a new clock divider.
inline constexpr std::uint8_t kCancelTransfer = 0x10;
inline constexpr std::uint8_t kSetSpeed = 0x20;
// Its answer, Table 3-2: byte 3 when the new speed is taken, or not (a transfer
// in progress); bytes 8-12 the engine's state and the transfer's lengths; 22
// and 23 what the SCL and SDA pins read.
inline constexpr std::uint8_t kSpeedTaken = 0x20;
inline constexpr std::uint8_t kSpeedNotSet = 0x21;
inline constexpr std::size_t kEngineState = 8;
inline constexpr std::size_t kRequestedLength = 9;
inline constexpr std::size_t kTransferredLength = 11;
inline constexpr std::size_t kSclPin = 22;
inline constexpr std::size_t kSdaPin = 23;
// Byte 1 of an answer (Tables 3-21, 3-27, 3-31).
inline constexpr std::uint8_t kCompleted = 0x00;
inline constexpr std::uint8_t kEngineBusy = 0x01;
inline constexpr std::uint8_t kReadError = 0x41;
// Get I2C Data's byte 3: how many bytes follow, or this when the read failed.
inline constexpr std::uint8_t kReadFailed = 127;
// The most data bytes one Write Data or Get I2C Data report carries (Table 3-20).
inline constexpr std::size_t kDataPerReport = 60;
// The clock divider for kBridgeBusKhz: the 12 MHz system clock over the bus
// clock, less the three cycles the engine adds.
inline constexpr std::uint8_t kDivider100kHz = 12'000'000 / (kBridgeBusKhz * 1000) - 3;

class Protocol final : public BridgeProtocol {
public:
    using BridgeProtocol::BridgeProtocol;

    BridgeResult setUp() override;
    BridgeResult write(std::uint8_t address, std::span<const std::uint8_t> bytes) override;
    BridgeResult read(std::uint8_t address, std::span<std::uint8_t> into) override;
    BridgeResult cancel() override;
    std::size_t longestWrite() const override { return kDataPerReport; }

private:
    using Report = std::array<std::uint8_t, kReportSize>;
    // One command and its answer (without the report ID byte), the answer
    // checked to echo the command.
    BridgeResult command(const Report& out, Report& answer);
    BridgeResult status(Report& answer, std::uint8_t cancel = 0, std::uint8_t divider = 0);
    // Waits for the transfer just started to end: how it ended.
    BridgeResult awaitTransfer(std::size_t length);
    // A failed transfer: held lines are a stuck bus, free ones a missing acknowledge.
    BridgeResult whyFailed(const Report& status);
};

}  // namespace morvane::mcp2221
