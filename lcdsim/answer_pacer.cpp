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
    const auto due =
        timeline_.serve(Clock::now(), wire::wireTime(lcd::wireClocks(request, answer), hz_));
    held_.push_back({client, std::move(answer), due});
    if (held_.size() == 1) {
        armFor(due);
    }
}

void AnswerPacer::deliverDue() {
    std::uint64_t expirations;
    // Only clears the timer's readiness; the queue says what is due.
    [[maybe_unused]] const ssize_t cleared = ::read(timer_.get(), &expirations, sizeof expirations);
    // Whatever fell due while the loop was busy goes out in this one turn.
    const auto now = Clock::now();
    while (!held_.empty() && held_.front().due <= now) {
        const Held held = std::move(held_.front());
        held_.pop_front();
        deliver_(held.client, held.answer);
    }
    if (!held_.empty()) {
        armFor(held_.front().due);
    }
}

// steady_clock is CLOCK_MONOTONIC, the timer's clock: its time points arm it as they are.
void AnswerPacer::armFor(lcd::BusTimeline::TimePoint due) {
    const auto sinceEpoch =
        std::chrono::duration_cast<std::chrono::nanoseconds>(due.time_since_epoch());
    itimerspec when{};
    when.it_value.tv_sec = static_cast<time_t>(sinceEpoch.count() / 1'000'000'000);
    when.it_value.tv_nsec = static_cast<long>(sinceEpoch.count() % 1'000'000'000);
    ::timerfd_settime(timer_.get(), TFD_TIMER_ABSTIME, &when, nullptr);
}
