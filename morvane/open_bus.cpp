#include "morvane/open_bus.h"

#include <sys/stat.h>

#include <cerrno>

#include "morvane/i2c_dev_bus.h"
#include "morvane/socket_bus.h"
#include "wire/socket_path.h"

namespace morvane {

// The socket is reached through its directory once opened and checked, so
// nothing renamed over the directory's name afterwards can take the traffic.
OpenedBus openDefaultSocket(const std::string& path, std::uint8_t address, bool& refused) {
    const wire::PrivateDirectory dir = wire::PrivateDirectory::open(wire::directoryOf(path), false);
    refused = !dir.problem().empty() && !dir.missing();
    if (!dir.problem().empty()) {
        return {nullptr, failureLine(path, "refusing", address, dir.problem())};
    }
    return SocketBus::open(path, dir.pathOf(wire::baseNameOf(path)), address);
}

OpenedBus openDevice(const std::string& device, std::uint8_t address) {
    struct stat info {};
    if (::stat(device.c_str(), &info) < 0) {
        const int error = errno;
        std::string line =
            busFailure(BusStatus::failed, device, "cannot open for", address, error).line;
        if (error == ENOENT && device.rfind("/dev/i2c-", 0) == 0) {
            line += i2cDevMissingAdvice();
        }
        return {nullptr, line};
    }
    if (S_ISCHR(info.st_mode)) {
        return I2cDevBus::open(device, address);
    }
    if (S_ISSOCK(info.st_mode)) {
        return SocketBus::open(device, device, address);
    }
    return {nullptr, failureLine(device, "cannot reach", address,
                                 "neither an I2C adapter nor a display socket")};
}

}  // namespace morvane
