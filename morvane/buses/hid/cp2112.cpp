#include "morvane/buses/hid/cp2112.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <thread>

namespace morvane::cp2112 {

namespace {

using Clock = std::chrono::steady_clock;

void put16(std::span<std::uint8_t> at, std::uint16_t value) {
    at[0] = static_cast<std::uint8_t>(value >> 8);  // AN495's numbers are big-endian
    at[1] = static_cast<std::uint8_t>(value & 0xFF);
}

}  // namespace

// A transfer in progress may be another program's on the same bridge: it is
// given its time, and cancelled only when it does not end.
BridgeResult Protocol::setUp() {
    const std::uint8_t request[] = {kTransferStatusRequest, 0x01};
    const auto deadline = Clock::now() + kTransferWait;
    std::vector<std::uint8_t> status;
    for (;;) {
        if (HidResult sent = hid_.send(request); !sent) {
            return failedAt(sent);
        }
        if (BridgeResult got = receive(kTransferStatusResponse, status, Clock::now() + kReportWait);
            !got) {
            return got;
        }
        if (status.size() < 2 || status[1] != kBusy) {
            break;
        }
        if (Clock::now() >= deadline) {
            if (BridgeResult cancelled = cancel(); !cancelled) {
                return cancelled;
            }
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    std::array<std::uint8_t, kConfigurationSize> config{};
    config[0] = kSmbusConfiguration;
    if (HidResult got = hid_.getFeature(config); !got) {
        return failedAt(got);
    }
    const std::uint32_t hz = kBridgeBusKhz * 1000;
    config[kClockSpeed] = static_cast<std::uint8_t>(hz >> 24);
    config[kClockSpeed + 1] = static_cast<std::uint8_t>(hz >> 16);
    config[kClockSpeed + 2] = static_cast<std::uint8_t>(hz >> 8);
    config[kClockSpeed + 3] = static_cast<std::uint8_t>(hz);
    config[kAutoSendRead] = 0;  // read data only when asked for (5.3)
    put16(std::span(config).subspan(kWriteTimeout, 2), kTimeoutMs);
    put16(std::span(config).subspan(kReadTimeout, 2), kTimeoutMs);
    config[kSclLowTimeout] = 1;
    put16(std::span(config).subspan(kRetryTime, 2), kRetries);
    if (HidResult set = hid_.setFeature(config); !set) {
        return failedAt(set);
    }
    return {};
}

BridgeResult Protocol::cancel() {
    const std::uint8_t report[] = {kCancelTransfer, 0x01};
    return failedAt(hid_.send(report));
}

BridgeResult Protocol::receive(std::uint8_t id, std::vector<std::uint8_t>& report,
                               Clock::time_point deadline) {
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (HidResult got = hid_.receive(report, std::max(left, std::chrono::milliseconds(1)));
            !got) {
            return failedAt(got);
        }
        if (!report.empty() && report[0] == id) {
            return {};
        }
    }
}

BridgeResult Protocol::awaitTransfer(std::size_t length, bool started) {
    const auto deadline = Clock::now() + wireTimeOf(length) + kTransferWait + kReportWait;
    const std::uint8_t request[] = {kTransferStatusRequest, 0x01};
    std::vector<std::uint8_t> status;
    for (bool first = true;; first = false) {
        if (Clock::now() >= deadline) {
            cancel();
            return {BridgeStatus::stuck, ETIMEDOUT};
        }
        if (HidResult sent = hid_.send(request); !sent) {
            return failedAt(sent);
        }
        if (BridgeResult got = receive(kTransferStatusResponse, status, deadline); !got) {
            return got;
        }
        status.resize(7);
        switch (status[1]) {
            case kComplete:
                return {};
            case kBusy:
                continue;
            case kIdle:
                // Nothing started: the request was not taken.
                if (first && started) {
                    return {BridgeStatus::refused, EMSGSIZE};
                }
                return {};
            case kError:
                break;
            default:
                return {BridgeStatus::failed, EPROTO};
        }
        switch (status[2]) {
            case kSucceededAfterRetries:
                return {};
            case kTimeoutAddressNacked:
                return {BridgeStatus::noAnswer, ENXIO};
            case kTimeoutBusNotFree:
                cancel();
                return {BridgeStatus::stuck, ETIMEDOUT};
            case kArbitrationLost:
                return {BridgeStatus::busy, EBUSY};
            case kReadIncomplete:
            case kWriteIncomplete:
                return {BridgeStatus::noAnswer, ENXIO};  // a byte went unacknowledged
            default:
                return {BridgeStatus::failed, EPROTO};
        }
    }
}

BridgeResult Protocol::write(std::uint8_t address, std::span<const std::uint8_t> bytes) {
    if (bytes.empty() || bytes.size() > kLongestWrite) {
        return {BridgeStatus::refused, EMSGSIZE};
    }
    std::array<std::uint8_t, 3 + kLongestWrite> report{};
    report[0] = kDataWrite;
    report[1] = static_cast<std::uint8_t>(address << 1);
    report[2] = static_cast<std::uint8_t>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), report.begin() + 3);
    if (HidResult sent = hid_.send(report); !sent) {
        return failedAt(sent);
    }
    return awaitTransfer(bytes.size(), true);
}

BridgeResult Protocol::readPart(std::uint8_t address, std::span<std::uint8_t> into) {
    std::array<std::uint8_t, 4> request{kDataReadRequest,
                                        static_cast<std::uint8_t>(address << 1 | 1)};
    put16(std::span(request).subspan(2), static_cast<std::uint16_t>(into.size()));
    if (HidResult sent = hid_.send(request); !sent) {
        return failedAt(sent);
    }
    if (BridgeResult done = awaitTransfer(into.size(), true); !done) {
        return done;
    }
    std::array<std::uint8_t, 3> force{kDataReadForceSend};
    put16(std::span(force).subspan(1), static_cast<std::uint16_t>(into.size()));
    if (HidResult sent = hid_.send(force); !sent) {
        return failedAt(sent);
    }
    const auto deadline = Clock::now() + kReportWait;
    std::vector<std::uint8_t> response;
    std::size_t got = 0;
    while (got < into.size()) {
        if (BridgeResult received = receive(kDataReadResponse, response, deadline); !received) {
            return received;
        }
        // Data Read Response: status 0, the length, then the data.
        if (response.size() < 3 || response[1] == kError) {
            return {BridgeStatus::failed, EPROTO};
        }
        const std::size_t count = std::min<std::size_t>(
            {response[2], kDataPerResponse, response.size() - 3, into.size() - got});
        std::copy_n(response.begin() + 3, count, into.begin() + static_cast<long>(got));
        got += count;
        if (count == 0) {
            return {BridgeStatus::failed, EPROTO};
        }
    }
    return {};
}

// One transaction: a longer read cut in two would restart a register chip's pointer.
BridgeResult Protocol::read(std::uint8_t address, std::span<std::uint8_t> into) {
    if (into.empty() || into.size() > kLongestRead) {
        return {BridgeStatus::failed, EMSGSIZE};
    }
    return readPart(address, into);
}

}  // namespace morvane::cp2112
