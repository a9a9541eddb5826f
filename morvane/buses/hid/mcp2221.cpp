#include "morvane/buses/hid/mcp2221.h"

#include <algorithm>
#include <cerrno>
#include <thread>

namespace morvane::mcp2221 {

namespace {

using Clock = std::chrono::steady_clock;

std::uint16_t at16(const std::array<std::uint8_t, kReportSize>& report, std::size_t index) {
    return static_cast<std::uint16_t>(report[index] | report[index + 1] << 8);
}

bool linesHeld(const std::array<std::uint8_t, kReportSize>& status) {
    return status[kSclPin] == 0 || status[kSdaPin] == 0;
}

// Between two polls of a transfer still on the wire.
constexpr auto kPollEvery = std::chrono::microseconds(500);

}  // namespace

BridgeResult Protocol::command(const Report& out, Report& answer) {
    std::array<std::uint8_t, 1 + kReportSize> report{};  // report ID 0: none numbered
    std::copy(out.begin(), out.end(), report.begin() + 1);
    if (HidResult sent = hid_.send(report); !sent) {
        return failedAt(sent);
    }
    const auto deadline = Clock::now() + kReportWait;
    std::vector<std::uint8_t> in;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (HidResult got = hid_.receive(in, std::max(left, std::chrono::milliseconds(0))); !got) {
            return failedAt(got);
        }
        // An answer left over from a command given up on is not this one's.
        if (in.size() >= 2 && in[1] == out[0]) {
            break;
        }
    }
    answer.fill(0);
    std::copy(in.begin() + 1, in.begin() + 1 + std::min(in.size() - 1, kReportSize),
              answer.begin());
    return {};
}

BridgeResult Protocol::status(Report& answer, std::uint8_t cancel, std::uint8_t divider) {
    Report out{};
    out[0] = kStatusSetParameters;
    out[2] = cancel;
    if (divider) {
        out[3] = kSetSpeed;
        out[4] = divider;
    }
    return command(out, answer);
}

// A transfer in progress may be another program's on the same bridge: it is
// given its time to end, and only one that does not (left by a program that
// ended in its middle) is cancelled.
BridgeResult Protocol::setUp() {
    const auto deadline = Clock::now() + kTransferWait;
    Report answer{};
    for (bool cancelled = false;;) {
        if (BridgeResult done = status(answer, 0, kDivider100kHz); !done) {
            return done;
        }
        if (answer[3] == kSpeedTaken) {
            return {};
        }
        if (answer[3] != kSpeedNotSet) {
            return {BridgeStatus::failed, EPROTO};
        }
        if (Clock::now() < deadline) {
            std::this_thread::sleep_for(kPollEvery);
            continue;
        }
        if (cancelled) {
            return {BridgeStatus::stuck, ETIMEDOUT};
        }
        if (BridgeResult done = cancel(); !done) {
            return done;
        }
        cancelled = true;
    }
}

BridgeResult Protocol::cancel() {
    Report answer{};
    return status(answer, kCancelTransfer);
}

BridgeResult Protocol::whyFailed(const Report& state) {
    const BridgeResult why = linesHeld(state) ? BridgeResult{BridgeStatus::stuck, ETIMEDOUT}
                                              : BridgeResult{BridgeStatus::noAnswer, ENXIO};
    // The engine waits on until cancelled (3.1.1: "trying to communicate with a
    // device using a wrong address").
    if (BridgeResult cancelled = cancel(); !cancelled && cancelled.status == BridgeStatus::gone) {
        return cancelled;
    }
    return why;
}

BridgeResult Protocol::awaitTransfer(std::size_t length) {
    const auto start = Clock::now();
    const auto onTheWire = wireTimeOf(length);
    const auto deadline = start + onTheWire + kTransferWait;
    Report state{};
    for (;;) {
        if (BridgeResult done = status(state); !done) {
            return done;
        }
        const std::size_t transferred = at16(state, kTransferredLength);
        if (state[kEngineState] == 0 && transferred >= length) {
            return {};
        }
        const auto elapsed = Clock::now() - start;
        // Not one byte went once the address had time to: nothing acknowledged
        // it, or a line is held.
        if (state[kEngineState] != 0 && transferred == 0 && elapsed >= wireTimeOf(0)) {
            return whyFailed(state);
        }
        if (Clock::now() >= deadline || (state[kEngineState] == 0 && transferred < length)) {
            return whyFailed(state);
        }
        std::this_thread::sleep_for(kPollEvery);
    }
}

BridgeResult Protocol::write(std::uint8_t address, std::span<const std::uint8_t> bytes) {
    if (bytes.size() > kDataPerReport) {
        return {BridgeStatus::refused, EMSGSIZE};
    }
    Report out{};
    out[0] = kWriteData;
    out[1] = static_cast<std::uint8_t>(bytes.size());
    out[2] = 0;
    out[3] = static_cast<std::uint8_t>(address << 1);
    std::copy(bytes.begin(), bytes.end(), out.begin() + 4);
    Report answer{};
    for (int attempt = 0;; ++attempt) {
        if (BridgeResult done = command(out, answer); !done) {
            return done;
        }
        if (answer[1] == kCompleted) {
            break;
        }
        if (answer[1] != kEngineBusy) {
            return {BridgeStatus::refused, EMSGSIZE};
        }
        // Busy with a transfer nobody waits for any more: cancelled, tried once again.
        Report state{};
        if (attempt > 0) {
            if (BridgeResult done = status(state); !done) {
                return done;
            }
            return whyFailed(state);
        }
        if (BridgeResult cancelled = cancel(); !cancelled) {
            return cancelled;
        }
    }
    return awaitTransfer(bytes.size());
}

BridgeResult Protocol::read(std::uint8_t address, std::span<std::uint8_t> into) {
    Report out{};
    out[0] = kReadData;
    out[1] = static_cast<std::uint8_t>(into.size() & 0xFF);
    out[2] = static_cast<std::uint8_t>(into.size() >> 8);
    out[3] = static_cast<std::uint8_t>(address << 1 | 1);
    Report answer{};
    if (BridgeResult done = command(out, answer); !done) {
        return done;
    }
    if (answer[1] == kEngineBusy) {
        if (BridgeResult cancelled = cancel(); !cancelled) {
            return cancelled;
        }
        if (BridgeResult done = command(out, answer); !done) {
            return done;
        }
    }
    if (answer[1] != kCompleted) {
        Report state{};
        if (BridgeResult done = status(state); !done) {
            return done;
        }
        return whyFailed(state);
    }
    const auto deadline = Clock::now() + wireTimeOf(into.size()) + kTransferWait;
    std::size_t got = 0;
    while (got < into.size()) {
        Report get{};
        get[0] = kGetData;
        if (BridgeResult done = command(get, answer); !done) {
            return done;
        }
        if (answer[1] == kReadError || answer[3] == kReadFailed) {
            // Still on the wire, or failed: the status tells.
            Report state{};
            if (BridgeResult done = status(state); !done) {
                return done;
            }
            if (state[kEngineState] == 0 || Clock::now() >= deadline ||
                at16(state, kTransferredLength) == 0) {
                return whyFailed(state);
            }
            std::this_thread::sleep_for(kPollEvery);
            continue;
        }
        const std::size_t count =
            std::min<std::size_t>({answer[3], kDataPerReport, into.size() - got});
        std::copy(answer.begin() + 4, answer.begin() + 4 + static_cast<long>(count),
                  into.begin() + static_cast<long>(got));
        got += count;
        if (got < into.size() && Clock::now() >= deadline) {
            return {BridgeStatus::stuck, ETIMEDOUT};
        }
    }
    return {};
}

}  // namespace morvane::mcp2221
