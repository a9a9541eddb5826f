#include "wire/socket_path.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace wire {

std::string defaultSocketPath() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        return std::string(runtime) + "/morvane-lcd.sock";
    }
    return "/tmp/morvane-" + std::to_string(::getuid()) + "/lcd.sock";
}

std::string directoryOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseNameOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

PrivateDirectory PrivateDirectory::open(const std::string& dir, bool create) {
    PrivateDirectory result;
    if (create && ::mkdir(dir.c_str(), 0700) < 0 && errno != EEXIST) {
        result.problem_ = dir + ": " + std::strerror(errno);
        return result;
    }
    // O_NOFOLLOW with O_DIRECTORY: a symbolic link in its place is refused.
    UniqueFd fd{::open(dir.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
    struct stat info {};
    if (!fd || ::fstat(fd.get(), &info) < 0) {
        result.missing_ = errno == ENOENT;
        result.problem_ =
            dir + ": " + (errno == ENOTDIR ? "not a directory" : std::strerror(errno));
        return result;
    }
    if (info.st_uid != ::getuid() || (info.st_mode & 077) != 0) {
        char detail[64];
        std::snprintf(detail, sizeof detail, "owner %u, mode %04o",
                      static_cast<unsigned>(info.st_uid),
                      static_cast<unsigned>(info.st_mode & 07777));
        result.problem_ =
            dir + ": not private to user " + std::to_string(::getuid()) + " (" + detail + ")";
        return result;
    }
    result.fd_ = std::move(fd);
    return result;
}

bool procFdUsable() {
    return ::access("/proc/thread-self/fd", X_OK) == 0;
}

std::string PrivateDirectory::pathOf(const std::string& name) const {
    return "/proc/thread-self/fd/" + std::to_string(fd_.get()) + "/" + name;
}

std::string socketAddress(const std::string& path, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    if (path.empty()) {
        return "an empty socket path names an abstract socket, open to every local user";
    }
    if (path.size() >= sizeof address.sun_path) {
        return path + ": " + std::strerror(ENAMETOOLONG);
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return {};
}

}  // namespace wire
