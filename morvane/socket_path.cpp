#include "socket_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace morvane {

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

std::string privateDirectoryProblem(const std::string& dir) {
    struct stat info {};
    if (::lstat(dir.c_str(), &info) < 0) {
        return dir + ": " + std::strerror(errno);
    }
    if (!S_ISDIR(info.st_mode)) {
        return dir + ": not a directory";
    }
    if (info.st_uid != ::getuid() || (info.st_mode & 077) != 0) {
        char detail[64];
        std::snprintf(detail, sizeof detail, "owner %u, mode %04o",
                      static_cast<unsigned>(info.st_uid),
                      static_cast<unsigned>(info.st_mode & 07777));
        return dir + ": not private to user " + std::to_string(::getuid()) + " (" + detail + ")";
    }
    return {};
}

std::string makePrivateDirectory(const std::string& dir) {
    if (::mkdir(dir.c_str(), 0700) < 0 && errno != EEXIST) {
        return dir + ": " + std::strerror(errno);
    }
    return privateDirectoryProblem(dir);
}

}  // namespace morvane
