#include "lcdsim/core/wire_time.h"

#include <algorithm>

#include "wire/framing.h"

namespace lcd {

namespace framing = wire::framing;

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
    return wire::transactionClocks(bytes);
}

BusTimeline::TimePoint BusTimeline::serve(TimePoint asked, std::chrono::nanoseconds duration) {
    free_ = std::max(asked, free_) + duration;
    return free_;
}

}  // namespace lcd
