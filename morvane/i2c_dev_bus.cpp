#include "morvane/i2c_dev_bus.h"

#include <fcntl.h>
#include <linux/i2c-dev.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <chrono>

#include "morvane/adapters.h"

namespace morvane {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A missing acknowledge is ENXIO or EREMOTEIO, or an EIO that comes back at
// once, as several drivers report one.
constexpr auto kAtOnce = 10ms;
// A transfer that fails only after this long waited on the bus itself.
constexpr auto kStuckAfter = 100ms;

bool timedOut(int error, Clock::duration took) {
    return error == ETIMEDOUT || error == EAGAIN || error == EBUSY || took > kStuckAfter;
}

}  // namespace

// How a failed write() or read() on an adapter reads; ENODEV is an adapter that
// was unplugged.
BusResult I2cDevBus::transferFailure(Step step, std::uint8_t address, int error,
                                     Clock::duration took) const {
    if (error == ENXIO || error == EREMOTEIO || (error == EIO && took < kAtOnce)) {
        return failure(BusStatus::noAnswer, step, address, error);
    }
    if (error == ENODEV) {
        return failure(BusStatus::gone, step, address, error);
    }
    BusResult failed = failure(BusStatus::failed, step, address, error);
    if (timedOut(error, took)) {
        failed.error.cause = Cause::stuck;
    }
    return failed;
}

Opened I2cDevBus::open(const std::string& device, std::uint8_t address) {
    wire::UniqueFd fd{::open(device.c_str(), O_RDWR | O_CLOEXEC)};
    if (!fd) {
        return {nullptr, systemError(device, Step::open, address, errno)};
    }
    return {std::unique_ptr<Bus>(new I2cDevBus(device, adapterName(device), std::move(fd))), {}};
}

// I2C_SLAVE, not I2C_SLAVE_FORCE: an address a kernel driver holds is refused.
BusResult I2cDevBus::select(std::uint8_t address) {
    if (selected_ == address) {
        return {};
    }
    if (::ioctl(fd_.get(), I2C_SLAVE, static_cast<unsigned long>(address)) < 0) {
        return failure(BusStatus::failed, Step::select, address, errno);
    }
    selected_ = address;
    return {};
}

BusResult I2cDevBus::write(std::uint8_t address, std::span<const std::uint8_t> bytes) {
    if (BusResult selected = select(address); !selected) {
        return selected;
    }
    while (!bytes.empty()) {
        const auto start = Clock::now();
        const ssize_t written = ::write(fd_.get(), bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            const int error = written < 0 ? errno : EIO;
            return transferFailure(Step::write, address, error, Clock::now() - start);
        }
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return {};
}

BusResult I2cDevBus::read(std::uint8_t address, std::span<std::uint8_t> into) {
    if (BusResult selected = select(address); !selected) {
        return selected;
    }
    for (;;) {
        const auto start = Clock::now();
        const ssize_t got = ::read(fd_.get(), into.data(), into.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got == static_cast<ssize_t>(into.size())) {
            return {};
        }
        const int error = got < 0 ? errno : EIO;
        return transferFailure(Step::read, address, error, Clock::now() - start);
    }
}

}  // namespace morvane
