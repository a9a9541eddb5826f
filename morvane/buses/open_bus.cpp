#include "morvane/buses/open_bus.h"

#include <sys/stat.h>

#include <cerrno>

#include "morvane/buses/i2c_dev_bus.h"
#include "morvane/buses/socket_bus.h"
#include "morvane/buses/tcp_bus.h"
#include "wire/socket_path.h"
#include "wire/tcp_endpoint.h"

namespace morvane {

// The socket is reached through its directory once opened and checked, so
// nothing renamed over the directory's name afterwards can take the traffic.
OpenResult openDefaultSocket(const std::string& path, std::uint8_t address) {
    const wire::PrivateDirectory dir = wire::PrivateDirectory::open(wire::directoryOf(path), false);
    if (!dir.problem().empty()) {
        BusError refused =
            systemError(path, Step::refuse, address, dir.missing() ? ENOENT : EACCES);
        refused.cause = Cause::phrase;
        refused.phrase = dir.problem();
        return {nullptr, refused};
    }
    OpenResult opened = SocketBus::open(path, dir.pathOf(wire::baseNameOf(path)), address);
    if (!opened.bus && opened.error.error == ENOENT && !wire::procFdUsable()) {
        opened.error.cause = Cause::noProc;
    }
    return opened;
}

bool isSocketProblem(const BusError& error) {
    return (error.step == Step::refuse && error.error == EACCES) || error.cause == Cause::noProc;
}

std::string defaultDevice() {
    return wire::defaultSocketPath();
}

OpenResult openDevice(const std::string& device, std::uint8_t address) {
    if (wire::isTcpDevice(device)) {
        return TcpBus::open(device, address);
    }
    struct stat info {};
    if (::stat(device.c_str(), &info) < 0) {
        return {nullptr, systemError(device, Step::open, address, errno)};
    }
    if (S_ISCHR(info.st_mode)) {
        return I2cDevBus::open(device, address);
    }
    if (S_ISSOCK(info.st_mode)) {
        return SocketBus::open(device, device, address);
    }
    BusError unknown = systemError(device, Step::reach, address, ENOTSUP);
    unknown.cause = Cause::notABus;
    return {nullptr, unknown};
}

}  // namespace morvane
