// How long a transaction holds a real I2C wire: 9 clocks a byte (8 bits and the
// acknowledge), the address byte included, and one each for start and stop.
#pragma once

#include <chrono>
#include <cstdint>

namespace wire {

inline constexpr std::uint64_t kClocksPerByte = 9;
inline constexpr std::uint64_t kStartAndStop = 2;

// SMBus's lowest clock, and so the slowest bus the virtual display paces.
inline constexpr std::uint32_t kSlowestBusHz = 10'000;

// Clocks for that many transactions of that many bytes in all, each one's
// address byte counted among them.
constexpr std::uint64_t busClocks(std::uint64_t transactions, std::uint64_t bytes) {
    return bytes * kClocksPerByte + transactions * kStartAndStop;
}

// Clocks for a transaction of `bytes` bytes, its address byte counted among them.
constexpr std::uint64_t transactionClocks(std::uint64_t bytes) {
    return busClocks(1, bytes);
}

// Clocks at hz, rounded up to the nanosecond.
constexpr std::chrono::nanoseconds wireTime(std::uint64_t clocks, std::uint32_t hz) {
    constexpr std::uint64_t kNanosecondsPerSecond = 1'000'000'000;
    return std::chrono::nanoseconds((clocks * kNanosecondsPerSecond + hz - 1) / hz);
}

}  // namespace wire
