// On Windows the one bus so far is the virtual display over TCP (Wine and
// Windows have no i2c-dev, and Wine no Unix sockets).
#include <cerrno>

#include "morvane/buses/open_bus.h"
#include "morvane/buses/tcp_bus.h"
#include "wire/tcp_endpoint.h"

namespace morvane {

std::string defaultDevice() {
    return wire::defaultTcpEndpoint().text();
}

OpenResult openDevice(const std::string& device, std::uint8_t address) {
    if (wire::isTcpDevice(device)) {
        return TcpBus::open(device, address);
    }
    BusError unknown = systemError(device, Step::reach, address, ENOTSUP);
    unknown.cause = Cause::notABus;
    return {nullptr, unknown};
}

OpenResult openDefaultSocket(const std::string& path, std::uint8_t address) {
    return TcpBus::open(path, address);
}

bool isSocketProblem(const BusError&) {
    return false;  // nothing on loopback is anyone else's to refuse
}

}  // namespace morvane
