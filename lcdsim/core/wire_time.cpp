#include "lcdsim/core/wire_time.h"

#include <algorithm>

#include "wire/framing.h"

namespace lcd {

namespace framing = wire::framing;

namespace {

constexpr std::uint64_t kClocksPerByte = 9;
constexpr std::uint64_t kStartAndStop = 2;

}  // namespace

std::uint64_t transactionClocks(std::uint64_t transactions, std::uint64_t bytes) {
    return bytes * kClocksPerByte + transactions * kStartAndStop;
}

std::uint64_t wireClocks(std::span<const std::uint8_t> request,
                         std::span<const std::uint8_t> answer) {
    if (request.empty() || answer.empty() || answer[0] == framing::kNotATransaction) {
        return 0;
    }
    std::uint64_t bytes = 1;  // the address byte
    if (answer[0] == framing::kAcknowledged) {
        // A write's request holds its bytes after the address; a read's answer
        // holds the bytes read after its status.
        const bool read = request[0] & framing::kReadBit;
        bytes = read ? answer.size() : request.size();
    }
    return transactionClocks(1, bytes);
}

std::chrono::nanoseconds wireTime(std::uint64_t clocks, std::uint32_t hz) {
    constexpr std::uint64_t kNanosecondsPerSecond = 1'000'000'000;
    return std::chrono::nanoseconds((clocks * kNanosecondsPerSecond + hz - 1) / hz);
}

BusTimeline::TimePoint BusTimeline::serve(TimePoint asked, std::chrono::nanoseconds duration) {
    free_ = std::max(asked, free_) + duration;
    return free_;
}

}  // namespace lcd
