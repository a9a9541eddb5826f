#include "listener.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "socket_path.h"
#include "unique_fd.h"

namespace lcd {

namespace {

bool nameSocket(const std::string& path, sockaddr_un& name) {
    name = {};
    name.sun_family = AF_UNIX;
    if (path.size() >= sizeof name.sun_path) {
        return false;
    }
    std::memcpy(name.sun_path, path.c_str(), path.size() + 1);
    return true;
}

}  // namespace

Listening listenOn(const std::string& path) {
    using morvane::UniqueFd;
    sockaddr_un name;
    if (!nameSocket(path, name)) {
        return {-1, false, path + ": " + std::strerror(ENAMETOOLONG)};
    }
    if (auto problem = morvane::makePrivateDirectory(morvane::directoryOf(path));
        !problem.empty()) {
        return {-1, false, problem};
    }
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0) {
        if (!S_ISSOCK(info.st_mode)) {
            return {-1, false, path + ": exists and is not a socket"};
        }
        UniqueFd probe{::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0)};
        if (probe &&
            ::connect(probe.get(), reinterpret_cast<const sockaddr*>(&name), sizeof name) == 0) {
            return {-1, true, path + ": another display already answers there"};
        }
        ::unlink(path.c_str());  // stale: nobody listens on it any more
    }
    UniqueFd fd{::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)};
    if (!fd || ::bind(fd.get(), reinterpret_cast<const sockaddr*>(&name), sizeof name) < 0 ||
        ::listen(fd.get(), 16) < 0) {
        return {-1, false, path + ": cannot listen: " + std::strerror(errno)};
    }
    return {fd.release(), false, {}};
}

}  // namespace lcd
