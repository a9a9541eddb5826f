#include <sys/stat.h>

#include <cstdlib>

#include "morvane/buses/exclusion.h"
#include "morvane/buses/tcp_locks.h"
#include "wire/socket_path.h"
#include "wire/tcp_endpoint.h"

namespace morvane {

// In the user's private directory only: there nobody else can have put the link.
TcpLocks::TcpLocks(std::string host, std::uint16_t port) : host_(std::move(host)), port_(port) {
    const wire::PrivateDirectory dir =
        wire::PrivateDirectory::open(wire::directoryOf(wire::defaultSocketPath()), false);
    if (!dir.problem().empty()) {
        return;
    }
    std::string path = dir.pathOf(wire::tcpLockLinkName(host_, port_));
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        char* real = ::realpath(path.c_str(), nullptr);
        if (!real) {
            return;
        }
        path = real;
        std::free(real);
    }
    lockFile_ = openLockFile(path);
}

TcpLocks::~TcpLocks() = default;

LockHandle TcpLocks::forAddress(std::uint8_t) {
    return lockFile_ ? lockFile_.get() : kNoLock;
}

}  // namespace morvane
