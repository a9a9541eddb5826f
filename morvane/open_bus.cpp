#include "morvane/open_bus.h"

#include <sys/stat.h>

#include <cerrno>

#include "morvane/i2c_dev_bus.h"
#include "morvane/socket_bus.h"
#include "wire/socket_path.h"

namespace morvane {

namespace {

// A socket found by itself is trusted only in a directory nobody else can enter;
// it is reached through that directory once opened, so nothing renamed over the
// directory's name afterwards can take the traffic.
OpenedBus openDefaultSocket(const Settings& settings) {
    const std::string& path = settings.device;
    const wire::PrivateDirectory dir = wire::PrivateDirectory::open(wire::directoryOf(path), false);
    if (!dir.problem().empty()) {
        return {nullptr, failureLine(path, "refusing", settings.address, dir.problem())};
    }
    return SocketBus::open(path, dir.pathOf(wire::baseNameOf(path)), settings.address);
}

}  // namespace

OpenedBus openBus(const Settings& settings) {
    if (settings.defaultDevice) {
        return openDefaultSocket(settings);
    }
    const std::string& device = settings.device;
    struct stat info {};
    if (::stat(device.c_str(), &info) < 0) {
        return {
            nullptr,
            busFailure(BusStatus::failed, device, "cannot open for", settings.address, errno).line};
    }
    if (S_ISCHR(info.st_mode)) {
        return I2cDevBus::open(device, settings.address);
    }
    if (S_ISSOCK(info.st_mode)) {
        return SocketBus::open(device, device, settings.address);
    }
    return {nullptr, failureLine(device, "cannot reach", settings.address,
                                 "neither an I2C adapter nor a display socket")};
}

}  // namespace morvane
