#include "morvane/buses/hid/ft260.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <thread>

namespace morvane::ft260 {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPollEvery = std::chrono::microseconds(500);

}  // namespace

// A transfer in progress may be another program's on the same bridge: it is
// given its time, and the engine reset only when it does not end, or has failed.
BridgeResult Protocol::setUp() {
    const auto deadline = Clock::now() + kTransferWait;
    for (;;) {
        std::uint8_t status = 0;
        if (BridgeResult got = busStatus(status); !got) {
            return got;
        }
        if (!(status & kControllerBusy) && !(status & kErrorCondition)) {
            break;
        }
        if ((status & kErrorCondition) || Clock::now() >= deadline) {
            if (BridgeResult reset = cancel(); !reset) {
                return reset;
            }
            break;
        }
        std::this_thread::sleep_for(kPollEvery);
    }
    const std::uint8_t clock[] = {kSystemSetting, kSetI2cClock,
                                  static_cast<std::uint8_t>(kBridgeBusKhz & 0xFF),
                                  static_cast<std::uint8_t>(kBridgeBusKhz >> 8)};
    return failedAt(hid_.setFeature(clock));
}

BridgeResult Protocol::cancel() {
    const std::uint8_t reset[] = {kSystemSetting, kResetI2c};
    return failedAt(hid_.setFeature(reset));
}

BridgeResult Protocol::busStatus(std::uint8_t& status) {
    std::array<std::uint8_t, kStatusSize> report{kI2cStatus};
    if (HidResult got = hid_.getFeature(report); !got) {
        return failedAt(got);
    }
    status = report[1];
    return {};
}

BridgeResult Protocol::outcome(std::uint8_t status) {
    if (status & (kAddressNacked | kDataNacked)) {
        return {BridgeStatus::noAnswer, ENXIO};
    }
    if (status & kArbitrationLost) {
        return {BridgeStatus::busy, EBUSY};
    }
    if (status & kErrorCondition) {
        // An error with the bus still busy after it: a line held low.
        if (status & kBusBusy) {
            cancel();
            return {BridgeStatus::stuck, ETIMEDOUT};
        }
        return {BridgeStatus::failed, EIO};
    }
    return {};
}

BridgeResult Protocol::awaitTransfer(std::size_t length) {
    const auto deadline = Clock::now() + wireTimeOf(length) + kTransferWait;
    for (;;) {
        std::uint8_t status = 0;
        if (BridgeResult got = busStatus(status); !got) {
            return got;
        }
        if (!(status & kControllerBusy)) {
            return outcome(status);
        }
        if (Clock::now() >= deadline) {
            cancel();
            return {BridgeStatus::stuck, ETIMEDOUT};
        }
        std::this_thread::sleep_for(kPollEvery);
    }
}

BridgeResult Protocol::write(std::uint8_t address, std::span<const std::uint8_t> bytes) {
    if (bytes.size() > kDataPerReport) {
        return {BridgeStatus::refused, EMSGSIZE};
    }
    // A bus another master or a held line keeps busy is not started on.
    std::uint8_t status = 0;
    if (BridgeResult got = busStatus(status); !got) {
        return got;
    }
    if ((status & kBusBusy) && !(status & kControllerBusy)) {
        return outcome(status | kErrorCondition);
    }
    const std::uint8_t id = reportFor(bytes.size());
    std::vector<std::uint8_t> report(4 + 4 * (id - kFirstI2cReport + 1), 0);
    report[0] = id;
    report[1] = address;  // 7 bits: the FT260 adds the R/W bit itself
    report[2] = kStartAndStop;
    report[3] = static_cast<std::uint8_t>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), report.begin() + 4);
    if (HidResult sent = hid_.send(report); !sent) {
        return failedAt(sent);
    }
    return awaitTransfer(bytes.size());
}

BridgeResult Protocol::read(std::uint8_t address, std::span<std::uint8_t> into) {
    if (into.empty() || into.size() > kLongestRead) {
        return {BridgeStatus::failed, EMSGSIZE};
    }
    std::uint8_t status = 0;
    if (BridgeResult got = busStatus(status); !got) {
        return got;
    }
    if ((status & kBusBusy) && !(status & kControllerBusy)) {
        return outcome(status | kErrorCondition);
    }
    const std::uint8_t request[] = {kI2cReadRequest, address, kStartAndStop,
                                    static_cast<std::uint8_t>(into.size() & 0xFF),
                                    static_cast<std::uint8_t>(into.size() >> 8)};
    if (HidResult sent = hid_.send(request); !sent) {
        return failedAt(sent);
    }
    // The status tells a missing acknowledge at once; the data then waits in
    // I2C input reports: its ID, the length, the bytes.
    if (BridgeResult done = awaitTransfer(into.size()); !done) {
        return done;
    }
    const auto deadline = Clock::now() + kReportWait;
    std::vector<std::uint8_t> report;
    std::size_t got = 0;
    while (got < into.size()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (HidResult received = hid_.receive(report, std::max(left, std::chrono::milliseconds(1)));
            !received) {
            return failedAt(received);
        }
        if (report.size() < 2 || report[0] < kFirstI2cReport || report[0] > kLastI2cReport) {
            continue;  // not data: a late answer
        }
        const std::size_t count =
            std::min<std::size_t>({report[1], report.size() - 2, into.size() - got});
        std::copy_n(report.begin() + 2, count, into.begin() + static_cast<long>(got));
        got += count;
    }
    return {};
}

}  // namespace morvane::ft260
