#include "answer_pacer.h"

#include <sys/timerfd.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

AnswerPacer::AnswerPacer(std::uint32_t hz, Deliver deliver)
    : hz_(hz),
      deliver_(std::move(deliver)),
      timer_(::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC)),
      timerNotifier_(timer_.get(), QSocketNotifier::Read) {
    QObject::connect(&timerNotifier_, &QSocketNotifier::activated, this, [this] { deliverDue(); });
}

void AnswerPacer::hold(int client, std::span<const std::uint8_t> request,
                       std::vector<std::uint8_t> answer) {
    const std::uint64_t clocks = lcd::wireClocks(request, answer);
    if (clocks == 0) {
        deliver_(client, answer);  // not a transaction: it never reaches the wire
        return;
    }
    const bool idle = !wire_.nextEnd();
    wire_.add(client, std::move(answer), Clock::now(), lcd::wireTime(clocks, hz_));
    if (idle) {
        armForNext();
    }
}

void AnswerPacer::drop(int client) {
    wire_.drop(client, Clock::now());
    armForNext();
}

void AnswerPacer::deliverDue() {
    std::uint64_t expirations;
    // Only clears the timer's readiness; the queue says what is due.
    [[maybe_unused]] const ssize_t cleared = ::read(timer_.get(), &expirations, sizeof expirations);
    // Whatever fell due while the loop was busy goes out in this one turn.
    for (const lcd::WireQueue::Transaction& ended : wire_.takeEnded(Clock::now())) {
        deliver_(ended.client, ended.answer);
    }
    armForNext();
}

// steady_clock is CLOCK_MONOTONIC, the timer's clock: its time points arm it as
// they are. With nothing on the wire the timer is disarmed.
void AnswerPacer::armForNext() {
    itimerspec when{};
    if (const auto due = wire_.nextEnd()) {
        const auto sinceEpoch =
            std::chrono::duration_cast<std::chrono::nanoseconds>(due->time_since_epoch());
        when.it_value.tv_sec = static_cast<time_t>(sinceEpoch.count() / 1'000'000'000);
        when.it_value.tv_nsec = static_cast<long>(sinceEpoch.count() % 1'000'000'000);
    }
    ::timerfd_settime(timer_.get(), TFD_TIMER_ABSTIME, &when, nullptr);
}
