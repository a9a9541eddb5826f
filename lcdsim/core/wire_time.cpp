#include "lcdsim/core/wire_time.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "wire/framing.h"

namespace lcd {

namespace framing = wire::framing;

namespace {

constexpr std::uint64_t kClocksPerByte = 9;
constexpr std::uint64_t kStartAndStop = 2;

}  // namespace

std::uint64_t wireClocks(std::span<const std::uint8_t> request,
                         std::span<const std::uint8_t> answer) {
    const std::optional<framing::Request> parsed = framing::parseRequest(request);
    if (!parsed || answer.empty() || answer[0] == framing::kNotATransaction) {
        return 0;
    }
    if (answer[0] != framing::kAcknowledged) {
        return kClocksPerByte + kStartAndStop;  // the address byte, unacknowledged
    }
    // The address byte, what is written, and the bytes read (after the answer's
    // status); a combined transaction sends the address again after a repeated start.
    std::uint64_t bytes = 1 + parsed->written.size();
    std::uint64_t conditions = kStartAndStop;
    if (parsed->read) {
        bytes += answer.size() - 1;
        if (parsed->combined()) {
            bytes += 1;
            conditions += 1;
        }
    }
    return bytes * kClocksPerByte + conditions;
}

std::chrono::nanoseconds wireTime(std::uint64_t clocks, std::uint32_t hz) {
    constexpr std::uint64_t kNanosecondsPerSecond = 1'000'000'000;
    return std::chrono::nanoseconds((clocks * kNanosecondsPerSecond + hz - 1) / hz);
}

BusTimeline::TimePoint BusTimeline::serve(TimePoint asked, std::chrono::nanoseconds duration) {
    free_ = std::max(asked, free_) + duration;
    return free_;
}

WireQueue::TimePoint WireQueue::add(int client, std::vector<std::uint8_t> answer, TimePoint asked,
                                    std::chrono::nanoseconds duration) {
    const TimePoint ends = timeline_.serve(asked, duration);
    queue_.push_back({client, std::move(answer), asked, duration, ends});
    return ends;
}

std::vector<WireQueue::Transaction> WireQueue::takeEnded(TimePoint now) {
    std::vector<Transaction> ended;
    while (!queue_.empty() && queue_.front().ends <= now) {
        ended.push_back(std::move(queue_.front()));
        queue_.pop_front();
    }
    return ended;
}

void WireQueue::drop(int client, TimePoint now) {
    if (queue_.empty()) {
        return;
    }
    const Transaction& first = queue_.front();
    // The wire is free again from where the first transaction left it: its start,
    // when it stays; when it goes, the moment it is cut short (or its end, past already).
    const TimePoint freeFrom =
        first.client == client ? std::min(now, first.ends) : first.ends - first.duration;
    std::erase_if(queue_, [client](const Transaction& t) { return t.client == client; });
    timeline_ = BusTimeline(freeFrom);
    for (Transaction& t : queue_) {
        t.ends = timeline_.serve(t.asked, t.duration);
    }
}

std::optional<WireQueue::TimePoint> WireQueue::nextEnd() const {
    if (queue_.empty()) {
        return std::nullopt;
    }
    return queue_.front().ends;
}

}  // namespace lcd
