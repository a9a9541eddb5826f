#include "lcdsim/core/wire_time.h"

#include <algorithm>
#include <optional>

#include "wire/framing.h"

namespace lcd {

namespace framing = wire::framing;

std::uint64_t wireClocks(std::span<const std::uint8_t> request,
                         std::span<const std::uint8_t> answer) {
    const std::optional<framing::Request> parsed = framing::parseRequest(request);
    if (!parsed || answer.empty() || answer[0] == framing::kNotATransaction) {
        return 0;
    }
    if (answer[0] != framing::kAcknowledged) {
        return wire::transactionClocks(1);  // the address byte, unacknowledged
    }
    // The address byte, what is written, and the bytes read (after the answer's
    // status); a combined transaction sends the address again after a repeated start.
    std::uint64_t bytes = 1 + parsed->written.size();
    std::uint64_t conditions = wire::kStartAndStop;
    if (parsed->read) {
        bytes += answer.size() - 1;
        if (parsed->combined()) {
            bytes += 1;
            conditions += 1;
        }
    }
    return bytes * wire::kClocksPerByte + conditions;
}

BusTimeline::TimePoint BusTimeline::serve(TimePoint asked, std::chrono::nanoseconds duration) {
    free_ = std::max(asked, free_) + duration;
    return free_;
}

}  // namespace lcd
