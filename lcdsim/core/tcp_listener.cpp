#include "lcdsim/core/tcp_listener.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "wire/unique_fd.h"

namespace lcd {

namespace {

constexpr int kBacklog = 16;

std::string numericHost(const sockaddr* address, socklen_t length) {
    char host[NI_MAXHOST] = {};
    if (::getnameinfo(address, length, host, sizeof host, nullptr, 0, NI_NUMERICHOST) != 0) {
        return {};
    }
    return host;
}

// An address as /proc/net/tcp{,6} writes it: the bytes of the address in the
// kernel's words (host order, 32 bits at a time), in hex, then :PORT in hex.
std::string procAddress(const sockaddr_storage& address) {
    char text[64];
    if (address.ss_family == AF_INET) {
        const auto& in = reinterpret_cast<const sockaddr_in&>(address);
        std::snprintf(text, sizeof text, "%08X:%04X", in.sin_addr.s_addr, ntohs(in.sin_port));
        return text;
    }
    const auto& in6 = reinterpret_cast<const sockaddr_in6&>(address);
    std::uint32_t words[4];
    std::memcpy(words, &in6.sin6_addr, sizeof words);
    std::snprintf(text, sizeof text, "%08X%08X%08X%08X:%04X", words[0], words[1], words[2],
                  words[3], ntohs(in6.sin6_port));
    return text;
}

}  // namespace

TcpListening listenOnTcp(const wire::TcpEndpoint& endpoint) {
    TcpListening listening;
    const std::string where = endpoint.text();
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(endpoint.port);
    if (const int error = ::getaddrinfo(endpoint.host.c_str(), port.c_str(), &hints, &found)) {
        listening.error = where + ": " + ::gai_strerror(error);
        return listening;
    }
    std::string problem;
    for (const addrinfo* a = found; a; a = a->ai_next) {
        wire::UniqueFd fd{
            ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol)};
        const int on = 1;
        if (!fd || ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) < 0 ||
            ::bind(fd.get(), a->ai_addr, a->ai_addrlen) < 0 || ::listen(fd.get(), kBacklog) < 0) {
            problem = std::strerror(errno);
            continue;
        }
        sockaddr_storage bound{};
        socklen_t length = sizeof bound;
        ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&bound), &length);
        listening.address = numericHost(reinterpret_cast<sockaddr*>(&bound), length);
        listening.loopback = wire::isLoopbackAddress(listening.address);
        listening.port =
            ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(bound).sin6_port
                                              : reinterpret_cast<sockaddr_in&>(bound).sin_port);
        listening.fd = fd.release();
        break;
    }
    ::freeaddrinfo(found);
    if (listening.fd < 0) {
        listening.error = where + ": " + (problem.empty() ? "no address to listen on" : problem);
    }
    return listening;
}

// A connection from this machine is listed twice in the table: once as the
// server's end, once as the client's, whose local address is the peer's. The
// client's line names its owner.
std::optional<uid_t> peerUser(int fd, const std::string& procDir) {
    sockaddr_storage local{}, peer{};
    socklen_t localLength = sizeof local, peerLength = sizeof peer;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) < 0 ||
        ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) < 0 ||
        local.ss_family != peer.ss_family) {
        return std::nullopt;
    }
    const std::string table = procDir + (peer.ss_family == AF_INET6 ? "/net/tcp6" : "/net/tcp");
    const std::string clientEnd = procAddress(peer), serverEnd = procAddress(local);
    std::ifstream file(table);
    std::string line;
    std::getline(file, line);  // the heading
    while (std::getline(file, line)) {
        std::istringstream fields(line);
        std::string slot, localField, remoteField, state, queues, timer, retransmits;
        long uid = -1;
        fields >> slot >> localField >> remoteField >> state >> queues >> timer >> retransmits >>
            uid;
        if (fields && localField == clientEnd && remoteField == serverEnd && uid >= 0) {
            return static_cast<uid_t>(uid);
        }
    }
    return std::nullopt;
}

}  // namespace lcd
