#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "morvane/buses/stream_socket.h"

namespace morvane {

namespace {

using std::chrono::milliseconds;

// Waits, however many signals arrive, until fd is ready for events or the
// deadline passes. Returns 0 when ready, else the error.
int waitFor(int fd, short events, StreamSocket::Clock::time_point deadline) {
    for (;;) {
        const auto left = std::chrono::ceil<milliseconds>(deadline - StreamSocket::Clock::now());
        if (left <= milliseconds::zero()) {
            return ETIMEDOUT;
        }
        pollfd waiting{fd, events, 0};
        const int ready = ::poll(&waiting, 1, static_cast<int>(left.count()));
        if (ready > 0) {
            return 0;
        }
        if (ready < 0 && errno != EINTR) {
            return errno;
        }
    }
}

int connectOne(const addrinfo& address, StreamSocket::Clock::time_point deadline, int& fd) {
    fd = ::socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                  address.ai_protocol);
    if (fd < 0) {
        return errno;
    }
    // One small request, then its answer: nothing to gain by waiting to fill a segment.
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    if (::connect(fd, address.ai_addr, address.ai_addrlen) == 0) {
        return 0;
    }
    if (errno != EINPROGRESS && errno != EINTR) {
        return errno;
    }
    if (const int error = waitFor(fd, POLLOUT, deadline)) {
        return error;
    }
    int error = 0;
    socklen_t length = sizeof error;
    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
    return error;
}

}  // namespace

StreamSocket StreamSocket::connect(const std::string& host, std::uint16_t port,
                                   Clock::time_point deadline, int& error) {
    StreamSocket connected;
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) {
        error = EHOSTUNREACH;
        return connected;
    }
    error = EHOSTUNREACH;
    for (const addrinfo* a = found; a; a = a->ai_next) {
        int fd = -1;
        error = connectOne(*a, deadline, fd);
        if (error == 0) {
            char numeric[NI_MAXHOST] = {};
            ::getnameinfo(a->ai_addr, a->ai_addrlen, numeric, sizeof numeric, nullptr, 0,
                          NI_NUMERICHOST);
            connected.handle_ = fd;
            connected.peerHost_ = numeric;
            connected.peerPort_ = port;
            break;
        }
        if (fd >= 0) {
            ::close(fd);
        }
    }
    ::freeaddrinfo(found);
    return connected;
}

StreamSocket::StreamSocket(StreamSocket&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)),
      peerHost_(std::move(other.peerHost_)),
      peerPort_(other.peerPort_) {}

StreamSocket& StreamSocket::operator=(StreamSocket&& other) noexcept {
    std::swap(handle_, other.handle_);
    std::swap(peerHost_, other.peerHost_);
    std::swap(peerPort_, other.peerPort_);
    return *this;
}

StreamSocket::~StreamSocket() {
    if (handle_ >= 0) {
        ::close(static_cast<int>(handle_));
    }
}

StreamSocket::operator bool() const {
    return handle_ >= 0;
}

int StreamSocket::sendAll(std::span<const std::uint8_t> bytes, Clock::time_point deadline) {
    const int fd = static_cast<int>(handle_);
    while (!bytes.empty()) {
        // A closed peer must not raise SIGPIPE.
        const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent >= 0) {
            bytes = bytes.subspan(static_cast<std::size_t>(sent));
        } else if (errno == EAGAIN) {
            if (const int error = waitFor(fd, POLLOUT, deadline)) {
                return error;
            }
        } else if (errno != EINTR) {
            return errno;
        }
    }
    return 0;
}

long StreamSocket::receive(std::span<std::uint8_t> into, Clock::time_point deadline) {
    const int fd = static_cast<int>(handle_);
    for (;;) {
        const ssize_t got = ::recv(fd, into.data(), into.size(), 0);
        if (got >= 0) {
            return got;
        }
        if (errno == EAGAIN) {
            if (const int error = waitFor(fd, POLLIN, deadline)) {
                return -error;
            }
        } else if (errno != EINTR) {
            return -errno;
        }
    }
}

}  // namespace morvane
