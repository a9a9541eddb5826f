#include "morvane/i2c_dev_bus.h"

#include <fcntl.h>
#include <linux/i2c-dev.h>
#include <sys/ioctl.h>

#include <cerrno>

namespace morvane {

namespace {

// How a failed write() or read() on an adapter reads: ENXIO and EREMOTEIO are a missing
// acknowledge; ENODEV, an adapter that was unplugged.
BusStatus failureStatus(int error) {
    if (error == ENXIO || error == EREMOTEIO) {
        return BusStatus::noAnswer;
    }
    return error == ENODEV ? BusStatus::gone : BusStatus::failed;
}

}  // namespace

Opened I2cDevBus::open(const std::string& device, std::uint8_t address) {
    wire::UniqueFd fd{::open(device.c_str(), O_RDWR | O_CLOEXEC)};
    if (!fd) {
        return {nullptr, systemError(device, Step::open, address, errno)};
    }
    return {std::unique_ptr<Bus>(new I2cDevBus(device, std::move(fd))), {}};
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
        const ssize_t written = ::write(fd_.get(), bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            const int error = written < 0 ? errno : EIO;
            return failure(failureStatus(error), Step::write, address, error);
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
        const ssize_t got = ::read(fd_.get(), into.data(), into.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got == static_cast<ssize_t>(into.size())) {
            return {};
        }
        const int error = got < 0 ? errno : EIO;
        return failure(failureStatus(error), Step::read, address, error);
    }
}

}  // namespace morvane
