#include "open_bus.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "i2c_dev_bus.h"
#include "socket_bus.h"
#include "socket_path.h"

namespace morvane {

OpenedBus openBus(const Settings& settings) {
    const std::string& device = settings.device;
    if (settings.defaultDevice) {
        // A socket found by itself is trusted only in a directory nobody else can enter.
        const std::string dir = directoryOf(device);
        if (::access(dir.c_str(), F_OK) == 0) {
            if (auto problem = privateDirectoryProblem(dir); !problem.empty()) {
                return {nullptr, failureLine(device, "refusing", settings.address, problem)};
            }
        }
    }
    struct stat info {};
    if (::stat(device.c_str(), &info) < 0) {
        return {nullptr, busFailure(device, "cannot open for", settings.address, errno)};
    }
    if (S_ISCHR(info.st_mode)) {
        return I2cDevBus::open(device, settings.address);
    }
    if (S_ISSOCK(info.st_mode)) {
        return SocketBus::open(device, settings.address);
    }
    return {nullptr, failureLine(device, "cannot reach", settings.address,
                                 "neither an I2C adapter nor a display socket")};
}

}  // namespace morvane
