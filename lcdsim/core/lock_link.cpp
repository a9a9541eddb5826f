#include "lcdsim/core/lock_link.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "wire/tcp_endpoint.h"
#include "wire/unique_fd.h"

namespace lcd {

LockLink::LockLink(const std::string& socket, const std::string& numericHost, std::uint16_t port)
    : directory_(wire::PrivateDirectory::open(wire::directoryOf(wire::defaultSocketPath()), true)),
      name_(wire::tcpLockLinkName(numericHost, port)) {
    if (!directory_.problem().empty()) {
        problem_ = directory_.problem();
        return;
    }
    char* real = ::realpath(wire::directoryOf(socket).c_str(), nullptr);
    if (!real) {
        problem_ = socket + ": " + std::strerror(errno);
        return;
    }
    target_ = std::string(real) + "/" + wire::baseNameOf(socket) + ".lock";
    std::free(real);
    // The lock file is there before anyone follows the link (as a client on the
    // socket makes it: readable by all, never through a link).
    wire::UniqueFd lock{::open(target_.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644)};
    // A link left by a display that was killed names its socket, not this one's.
    ::unlinkat(directory_.fd(), name_.c_str(), 0);
    if (!lock || ::symlinkat(target_.c_str(), directory_.fd(), name_.c_str()) < 0) {
        problem_ = target_ + ": " + std::strerror(errno);
        target_.clear();
    }
}

// Unless another display has put its own link there since.
LockLink::~LockLink() {
    if (target_.empty()) {
        return;
    }
    char pointed[PATH_MAX];
    const ssize_t size = ::readlinkat(directory_.fd(), name_.c_str(), pointed, sizeof pointed);
    if (size > 0 && std::string(pointed, static_cast<std::size_t>(size)) == target_) {
        ::unlinkat(directory_.fd(), name_.c_str(), 0);
    }
}

}  // namespace lcd
