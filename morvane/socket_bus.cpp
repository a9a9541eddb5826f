#include "socket_bus.h"

#include <sys/socket.h>
#include <sys/un.h>

#include <cerrno>
#include <cstring>

namespace morvane {

OpenedBus SocketBus::open(const std::string& path, std::uint8_t address) {
    sockaddr_un peer{};
    peer.sun_family = AF_UNIX;
    if (path.size() >= sizeof peer.sun_path) {
        return {nullptr, busFailure(path, "cannot connect for", address, ENAMETOOLONG)};
    }
    std::memcpy(peer.sun_path, path.c_str(), path.size() + 1);
    UniqueFd fd{::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0)};
    if (!fd || ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&peer), sizeof peer) < 0) {
        return {nullptr, busFailure(path, "cannot connect for", address, errno)};
    }
    return {std::unique_ptr<Bus>(new SocketBus(path, address, std::move(fd))), {}};
}

std::string SocketBus::transaction(std::span<const std::uint8_t> bytes) {
    std::uint8_t address = address_;
    iovec parts[2] = {{&address, 1}, {const_cast<std::uint8_t*>(bytes.data()), bytes.size()}};
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = 2;
    for (;;) {
        // A packet goes whole or not at all; a closed peer must not raise SIGPIPE.
        if (::sendmsg(fd_.get(), &message, MSG_NOSIGNAL) >= 0) {
            return {};
        }
        if (errno != EINTR) {
            return busFailure(path_, "cannot write to", address_, errno);
        }
    }
}

}  // namespace morvane
