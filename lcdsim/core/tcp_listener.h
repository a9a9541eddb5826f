// lcdsim's TCP side (lcdsim --listen tcp:HOST:PORT), beside its socket: a
// listening TCP socket, and who may use it. On a loopback address only this
// user's own programs are served, as only they can enter the socket's private
// directory; on any other address, named by its user, anyone who reaches it.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "wire/tcp_endpoint.h"

namespace lcd {

struct TcpListening {
    int fd = -1;  // non-blocking, close-on-exec; -1 on failure
    std::string error;
    bool loopback = false;   // only this user's connections are taken
    std::string address;     // the numeric address listened on
    std::uint16_t port = 0;  // the one bound (the system's choice for port 0)
};

TcpListening listenOnTcp(const wire::TcpEndpoint& endpoint);

// The user that owns the local end of a loopback connection accepted on fd, from
// the kernel's tables of TCP sockets (procDir/net/tcp and tcp6); empty when it
// cannot be told, which is taken as someone else.
std::optional<uid_t> peerUser(int fd, const std::string& procDir = "/proc");

}  // namespace lcd
