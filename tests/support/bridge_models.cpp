#include "bridge_models.h"

#include <algorithm>
#include <cerrno>

#include "morvane/buses/hid/cp2112.h"
#include "morvane/buses/hid/ft260.h"
#include "morvane/buses/hid/mcp2221.h"
#include "wire/framing.h"

namespace testing_support {

using morvane::HidResult;
using morvane::HidStatus;

bool BridgeModel::pulledAt() {
    if (reportsLeft_ && --*reportsLeft_ <= 0) {
        unplugged_ = true;
        pending_.clear();
    }
    return unplugged_;
}

HidResult BridgeModel::send(std::span<const std::uint8_t> report) {
    std::lock_guard lock(mutex_);
    if (pulledAt()) {
        return {HidStatus::gone, ENODEV};
    }
    ++traffic_.reportsOut;
    traffic_.bytesOut += static_cast<long>(report.size());
    take(report);
    return {};
}

// Nothing comes later than at once: the model answers every report as it takes it.
HidResult BridgeModel::receive(std::vector<std::uint8_t>& report, std::chrono::milliseconds) {
    std::lock_guard lock(mutex_);
    if (unplugged_) {
        return {HidStatus::gone, ENODEV};
    }
    if (pending_.empty() || silent_) {
        return {HidStatus::timedOut, ETIMEDOUT};
    }
    report = std::move(pending_.front());
    pending_.pop_front();
    ++traffic_.reportsIn;
    traffic_.bytesIn += static_cast<long>(report.size());
    return {};
}

HidResult BridgeModel::setFeature(std::span<const std::uint8_t> report) {
    std::lock_guard lock(mutex_);
    if (pulledAt()) {
        return {HidStatus::gone, ENODEV};
    }
    ++traffic_.reportsOut;
    traffic_.bytesOut += static_cast<long>(report.size());
    if (silent_) {
        return {HidStatus::timedOut, ETIMEDOUT};
    }
    return takeFeature(report) ? HidResult{} : HidResult{HidStatus::failed, EPIPE};
}

HidResult BridgeModel::getFeature(std::span<std::uint8_t> report) {
    std::lock_guard lock(mutex_);
    if (unplugged_) {
        return {HidStatus::gone, ENODEV};
    }
    if (silent_) {
        return {HidStatus::timedOut, ETIMEDOUT};
    }
    ++traffic_.reportsIn;
    traffic_.bytesIn += static_cast<long>(report.size());
    return giveFeature(report) ? HidResult{} : HidResult{HidStatus::failed, EPIPE};
}

void BridgeModel::unplug(bool gone) {
    std::lock_guard lock(mutex_);
    unplugged_ = gone;
    pending_.clear();
}

void BridgeModel::unplugAfter(long count) {
    std::lock_guard lock(mutex_);
    reportsLeft_ = count;
}

bool BridgeModel::unplugged() const {
    std::lock_guard lock(mutex_);
    return unplugged_;
}

void BridgeModel::silence(bool silent) {
    std::lock_guard lock(mutex_);
    silent_ = silent;
    pending_.clear();
}

void BridgeModel::holdScl(bool held) {
    std::lock_guard lock(mutex_);
    sclHeld_ = held;
}

void BridgeModel::refuseLongerThan(std::optional<std::size_t> longest) {
    std::lock_guard lock(mutex_);
    longest_ = longest;
}

unsigned BridgeModel::clockKhz() const {
    std::lock_guard lock(mutex_);
    return khz_;
}

BridgeTraffic BridgeModel::traffic() const {
    std::lock_guard lock(mutex_);
    return traffic_;
}

void BridgeModel::clearTraffic() {
    std::lock_guard lock(mutex_);
    traffic_ = {};
}

bool BridgeModel::i2cWrite(std::uint8_t address, std::span<const std::uint8_t> bytes) {
    if (sclHeld_) {
        return false;
    }
    std::vector<std::uint8_t> packet{wire::framing::writeHeader(address)};
    packet.insert(packet.end(), bytes.begin(), bytes.end());
    ++traffic_.transactions;
    const bool acknowledged = bus_.take(packet)[0] == wire::framing::kAcknowledged;
    traffic_.wireBytes += acknowledged ? static_cast<long>(bytes.size()) : 0;
    return acknowledged;
}

bool BridgeModel::i2cRead(std::uint8_t address, std::span<std::uint8_t> into) {
    if (sclHeld_) {
        return false;
    }
    const std::vector<std::uint8_t> answer =
        bus_.take(wire::framing::readRequest(address, into.size()));
    ++traffic_.transactions;
    if (answer[0] != wire::framing::kAcknowledged) {
        return false;
    }
    std::copy_n(answer.begin() + 1, std::min(into.size(), answer.size() - 1), into.begin());
    traffic_.wireBytes += static_cast<long>(into.size());
    return true;
}

namespace {

// The MCP2221 (data sheet 3.1): one 64-byte answer to each 64-byte command. Its
// engine's state values are not in the data sheet: any but 0 is busy here.
class Mcp2221Model final : public BridgeModel {
public:
    using BridgeModel::BridgeModel;

private:
    static constexpr std::uint8_t kAddressNotAcknowledged = 0x25;
    static constexpr std::uint8_t kWaitingOnTheBus = 0x62;
    static constexpr std::uint8_t kNotAllowed = 0x03;

    using Report = std::vector<std::uint8_t>;
    void reply(Report data) {
        data.resize(morvane::mcp2221::kReportSize);
        data.insert(data.begin(), 0);  // no report ID: hidraw and Windows give 0
        answer(std::move(data));
    }

    void take(std::span<const std::uint8_t> report) override {
        namespace m = morvane::mcp2221;
        if (report.size() != 1 + m::kReportSize || report[0] != 0) {
            return;  // not a report of this device's: no answer
        }
        const auto command = report.subspan(1);
        const std::size_t length = command[1] | command[2] << 8;
        switch (command[0]) {
            case m::kStatusSetParameters: {
                Report out(m::kReportSize);
                out[0] = command[0];
                if (command[2] == m::kCancelTransfer) {
                    out[2] = state_ ? 0x10 : 0x11;
                    state_ = 0;
                    readFailed_ = false;
                }
                if (command[3] == m::kSetSpeed) {
                    if (state_) {
                        out[3] = m::kSpeedNotSet;
                    } else {
                        divider_ = command[4];
                        khz_ = 12'000 / (divider_ + 3);
                        out[3] = m::kSpeedTaken;
                        out[4] = divider_;
                    }
                }
                out[m::kEngineState] = state_;
                out[m::kRequestedLength] = static_cast<std::uint8_t>(requested_);
                out[m::kRequestedLength + 1] = static_cast<std::uint8_t>(requested_ >> 8);
                out[m::kTransferredLength] = static_cast<std::uint8_t>(transferred_);
                out[m::kTransferredLength + 1] = static_cast<std::uint8_t>(transferred_ >> 8);
                out[14] = divider_;
                out[m::kSclPin] = sclHeld_ ? 0 : 1;
                out[m::kSdaPin] = 1;
                reply(out);
                return;
            }
            case m::kWriteData:
            case m::kReadData: {
                if (state_) {
                    reply({command[0], m::kEngineBusy});
                    return;
                }
                const bool write = command[0] == m::kWriteData;
                if (write && (length > m::kDataPerReport || (longest_ && length > *longest_))) {
                    reply({command[0], kNotAllowed});
                    return;
                }
                reply({command[0], m::kCompleted});
                requested_ = length;
                const std::uint8_t address = command[3] >> 1;
                bool acknowledged;
                if (write) {
                    acknowledged = i2cWrite(address, command.subspan(4, length));
                } else {
                    read_.assign(length, 0);
                    acknowledged = i2cRead(address, read_);
                }
                state_ = acknowledged ? 0 : sclHeld_ ? kWaitingOnTheBus : kAddressNotAcknowledged;
                transferred_ = acknowledged ? length : 0;
                readFailed_ = !write && !acknowledged;
                return;
            }
            case m::kGetData: {
                if (readFailed_) {
                    reply({command[0], m::kReadError, state_, m::kReadFailed});
                    return;
                }
                const std::size_t count = std::min(read_.size(), m::kDataPerReport);
                Report out{command[0], m::kCompleted, state_, static_cast<std::uint8_t>(count)};
                out.insert(out.end(), read_.begin(), read_.begin() + static_cast<long>(count));
                read_.erase(read_.begin(), read_.begin() + static_cast<long>(count));
                reply(out);
                return;
            }
            default:
                reply({command[0], 0xFF});  // an unknown command's answer: not supported
        }
    }
    bool takeFeature(std::span<const std::uint8_t>) override { return false; }
    bool giveFeature(std::span<std::uint8_t>) override { return false; }

    std::uint8_t state_ = 0;
    std::size_t requested_ = 0;
    std::size_t transferred_ = 0;
    std::uint8_t divider_ = 27;  // 400 kHz
    std::vector<std::uint8_t> read_;
    bool readFailed_ = false;
};

// The CP2112 (AN495): its configuration as a feature report, the transfers
// answered by Transfer Status Responses and Data Read Responses.
class Cp2112Model final : public BridgeModel {
public:
    explicit Cp2112Model(lcd::PacketReceiver& bus) : BridgeModel(bus) {
        config_[0] = morvane::cp2112::kSmbusConfiguration;
        setHz(400'000);
        config_[5] = 0x02;  // its own address
    }

private:
    void setHz(std::uint32_t hz) {
        for (int i = 0; i < 4; ++i) {
            config_[1 + i] = static_cast<std::uint8_t>(hz >> (24 - 8 * i));
        }
    }
    std::uint32_t hz() const {
        return std::uint32_t{config_[1]} << 24 | config_[2] << 16 | config_[3] << 8 | config_[4];
    }
    void finish(bool acknowledged) {
        namespace c = morvane::cp2112;
        status0_ = acknowledged ? c::kComplete : c::kError;
        status1_ = acknowledged ? 0 : sclHeld_ ? c::kTimeoutBusNotFree : c::kTimeoutAddressNacked;
    }

    void take(std::span<const std::uint8_t> report) override {
        namespace c = morvane::cp2112;
        if (report.empty()) {
            return;
        }
        switch (report[0]) {
            case c::kDataWrite: {
                const std::size_t length = report.size() > 2 ? report[2] : 0;
                if (length == 0 || length > c::kLongestWrite || report.size() < 3 + length ||
                    (longest_ && length > *longest_)) {
                    status0_ = c::kIdle;  // not taken: nothing starts
                    return;
                }
                finish(i2cWrite(report[1] >> 1, report.subspan(3, length)));
                return;
            }
            case c::kDataReadRequest: {
                const std::size_t length = report[2] << 8 | report[3];
                read_.assign(length, 0);
                finish(i2cRead(report[1] >> 1, read_));
                bytesRead_ = status0_ == c::kComplete ? length : 0;
                if (status0_ != c::kComplete) {
                    read_.clear();
                }
                return;
            }
            case c::kDataReadForceSend: {
                std::size_t length =
                    std::min<std::size_t>(report[1] << 8 | report[2], read_.size());
                do {
                    const std::size_t count = std::min(length, c::kDataPerResponse);
                    std::vector<std::uint8_t> out{c::kDataReadResponse, status0_,
                                                  static_cast<std::uint8_t>(count)};
                    out.insert(out.end(), read_.begin(), read_.begin() + static_cast<long>(count));
                    out.resize(64);
                    read_.erase(read_.begin(), read_.begin() + static_cast<long>(count));
                    answer(std::move(out));
                    length -= count;
                } while (length > 0);
                return;
            }
            case c::kTransferStatusRequest:
                answer({c::kTransferStatusResponse, status0_, status1_, 0, 0,
                        static_cast<std::uint8_t>(bytesRead_ >> 8),
                        static_cast<std::uint8_t>(bytesRead_)});
                return;
            case c::kCancelTransfer:
                status0_ = c::kIdle;
                read_.clear();
                return;
            default:
                return;
        }
    }
    bool takeFeature(std::span<const std::uint8_t> report) override {
        // Windows pads a feature report to the longest the device has.
        if (report.size() < config_.size() || report[0] != config_[0]) {
            return false;
        }
        std::copy_n(report.begin(), config_.size(), config_.begin());
        khz_ = hz() / 1000;
        return true;
    }
    bool giveFeature(std::span<std::uint8_t> report) override {
        if (report.empty() || report[0] != config_[0]) {
            return false;
        }
        std::copy_n(config_.begin(), std::min(report.size(), config_.size()), report.begin());
        return true;
    }

    std::array<std::uint8_t, morvane::cp2112::kConfigurationSize> config_{};
    std::uint8_t status0_ = morvane::cp2112::kIdle;
    std::uint8_t status1_ = 0;
    std::size_t bytesRead_ = 0;
    std::vector<std::uint8_t> read_;
};

// The FT260 (AN_394): the I2C status and settings as feature reports, a
// write's data in the I2C report of its size, a read's in I2C input reports.
class Ft260Model final : public BridgeModel {
public:
    using BridgeModel::BridgeModel;

private:
    std::uint8_t status() const {
        namespace f = morvane::ft260;
        return static_cast<std::uint8_t>(status_ | f::kControllerIdle |
                                         (sclHeld_ ? f::kBusBusy : 0));
    }
    void finish(bool acknowledged) {
        namespace f = morvane::ft260;
        status_ = acknowledged ? 0
                  : sclHeld_   ? f::kErrorCondition
                               : f::kErrorCondition | f::kAddressNacked;
    }

    void take(std::span<const std::uint8_t> report) override {
        namespace f = morvane::ft260;
        if (report.size() < 4) {
            return;
        }
        if (report[0] >= f::kFirstI2cReport && report[0] <= f::kLastI2cReport) {
            const std::size_t length = report[3];
            const std::size_t room = 4u * (report[0] - f::kFirstI2cReport + 1);
            if (length > room || report.size() < 4 + length || (longest_ && length > *longest_)) {
                return;  // not taken
            }
            finish(i2cWrite(report[1], report.subspan(4, length)));
            return;
        }
        if (report[0] == f::kI2cReadRequest && report.size() >= 5) {
            const std::size_t length = report[3] | report[4] << 8;
            std::vector<std::uint8_t> read(length);
            finish(i2cRead(report[1], read));
            if (status_) {
                return;  // no data comes
            }
            for (std::size_t at = 0; at < length; at += f::kDataPerReport) {
                const std::size_t count = std::min(f::kDataPerReport, length - at);
                std::vector<std::uint8_t> out{f::reportFor(count),
                                              static_cast<std::uint8_t>(count)};
                out.insert(out.end(), read.begin() + static_cast<long>(at),
                           read.begin() + static_cast<long>(at + count));
                out.resize(2 + 4 * (out[0] - f::kFirstI2cReport + 1));
                answer(std::move(out));
            }
        }
    }
    bool takeFeature(std::span<const std::uint8_t> report) override {
        namespace f = morvane::ft260;
        if (report.size() < 2 || report[0] != f::kSystemSetting) {
            return false;
        }
        if (report[1] == f::kResetI2c) {
            status_ = 0;
            return true;
        }
        if (report[1] == f::kSetI2cClock && report.size() >= 4) {
            khz_ = report[2] | report[3] << 8;
            return true;
        }
        return false;
    }
    bool giveFeature(std::span<std::uint8_t> report) override {
        namespace f = morvane::ft260;
        if (report.size() < f::kStatusSize || report[0] != f::kI2cStatus) {
            return false;
        }
        report[1] = status();
        report[2] = static_cast<std::uint8_t>(khz_);
        report[3] = static_cast<std::uint8_t>(khz_ >> 8);
        return true;
    }

    std::uint8_t status_ = 0;
};

}  // namespace

std::shared_ptr<BridgeModel> makeBridgeModel(const morvane::BridgeKind& kind,
                                             lcd::PacketReceiver& bus) {
    if (kind.word == "mcp2221") {
        return std::make_shared<Mcp2221Model>(bus);
    }
    if (kind.word == "cp2112") {
        return std::make_shared<Cp2112Model>(bus);
    }
    return std::make_shared<Ft260Model>(bus);
}

}  // namespace testing_support
