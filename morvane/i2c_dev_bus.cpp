#include "i2c_dev_bus.h"

#include <fcntl.h>
#include <linux/i2c-dev.h>
#include <sys/ioctl.h>

#include <cerrno>

namespace morvane {

OpenedBus I2cDevBus::open(const std::string& device, std::uint8_t address) {
    UniqueFd fd{::open(device.c_str(), O_RDWR | O_CLOEXEC)};
    if (!fd) {
        return {nullptr, busFailure(device, "cannot open for", address, errno)};
    }
    if (::ioctl(fd.get(), I2C_SLAVE, static_cast<unsigned long>(address)) < 0) {
        return {nullptr, busFailure(device, "cannot select", address, errno)};
    }
    return {std::unique_ptr<Bus>(new I2cDevBus(device, address, std::move(fd))), {}};
}

std::string I2cDevBus::transaction(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd_.get(), bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return busFailure(device_, "cannot write to", address_, written < 0 ? errno : EIO);
        }
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return {};
}

}  // namespace morvane
