#include "lcdsim/core/listener.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "wire/framing.h"
#include "wire/unique_fd.h"

namespace lcd {

namespace {

using wire::UniqueFd;

constexpr int kProbeTimeLimitMs = 1000;
constexpr const char* kProcNeeded =
    "/proc is not mounted, and the socket's directory is reached through it (mount it: "
    "mount -t proc proc /proc)";
constexpr int kBacklog = 16;

enum class Probe { answers, silent, refused, other };

// Asks whoever listens at address for a transaction and waits for the answer,
// within a time limit: a stopped display must not hang the one starting.
Probe probe(const sockaddr_un& address, int& error) {
    UniqueFd fd{::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)};
    if (!fd) {
        error = errno;
        return Probe::other;
    }
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) < 0) {
        error = errno;
        // A full queue of connections: something holds the socket but takes nobody.
        return errno == EAGAIN         ? Probe::silent
               : errno == ECONNREFUSED ? Probe::refused
                                       : Probe::other;
    }
    // An empty packet is no transaction: every display answers it as malformed,
    // at once, without touching its bus, counting it or saying anything of it.
    std::uint8_t answer[wire::framing::kMaxAnswer];
    pollfd wait{fd.get(), POLLIN, 0};
    if (::send(fd.get(), answer, 0, MSG_NOSIGNAL) == 0 &&
        ::poll(&wait, 1, kProbeTimeLimitMs) == 1 &&
        ::recv(fd.get(), answer, sizeof answer, 0) > 0) {
        return Probe::answers;
    }
    return Probe::silent;
}

Listening failure(std::string error, bool peerAlive = false) {
    Listening listening;
    listening.error = std::move(error);
    listening.peerAlive = peerAlive;
    return listening;
}

}  // namespace

Listening listenOn(const std::string& path) {
    sockaddr_un address;
    if (std::string problem = wire::socketAddress(path, address); !problem.empty()) {
        return failure(problem);
    }
    Listening listening;
    listening.name = wire::baseNameOf(path);
    if (listening.name.empty() || listening.name == "." || listening.name == "..") {
        return failure(path + ": names no socket file");
    }
    listening.directory = wire::PrivateDirectory::open(wire::directoryOf(path), true);
    if (!listening.directory.problem().empty()) {
        return failure(listening.directory.problem());
    }
    if (!wire::procFdUsable()) {
        return failure(path + ": cannot listen: " + kProcNeeded);
    }
    // From here on, the socket is named through the directory opened and checked above.
    const int dir = listening.directory.fd();
    if (auto problem = wire::socketAddress(listening.directory.pathOf(listening.name), address);
        !problem.empty()) {
        return failure(problem);
    }
    struct stat info {};
    if (::fstatat(dir, listening.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        if (!S_ISSOCK(info.st_mode)) {
            return failure(path + ": exists and is not a socket");
        }
        int error = 0;
        switch (probe(address, error)) {
            case Probe::answers:
                return failure(path + ": another display already answers there", true);
            case Probe::silent:
                return failure(path + ": another lcdsim holds the socket but does not answer",
                               true);
            case Probe::refused:
                if (info.st_uid != ::getuid()) {
                    return failure(path + ": a socket of another user's is there");
                }
                ::unlinkat(dir, listening.name.c_str(), 0);  // stale: nobody listens on it any more
                break;
            case Probe::other:
                return failure(path + ": a socket that is not a display's is there (" +
                               std::strerror(error) + ")");
        }
    }
    UniqueFd fd{::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)};
    if (!fd || ::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) < 0 ||
        ::listen(fd.get(), kBacklog) < 0) {
        return failure(path + ": cannot listen: " + std::strerror(errno));
    }
    if (::fstatat(dir, listening.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        listening.inode = info.st_ino;
    }
    listening.fd = fd.release();
    return listening;
}

void removeSocket(const Listening& listening) {
    if (listening.fd < 0) {
        return;
    }
    // Only the very file this display made: one that replaced it keeps its socket.
    struct stat info {};
    if (::fstatat(listening.directory.fd(), listening.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) ==
            0 &&
        S_ISSOCK(info.st_mode) && info.st_ino == listening.inode) {
        ::unlinkat(listening.directory.fd(), listening.name.c_str(), 0);
    }
}

}  // namespace lcd
