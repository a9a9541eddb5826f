// Winsock, with its codes turned into the errno values the messages word.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <atomic>
#include <cerrno>
#include <utility>

#include "morvane/buses/stream_socket.h"

namespace morvane {

namespace {

using std::chrono::milliseconds;

// Winsock is started once and left started: the exit's drain still uses it.
// No guarded static: a thread that Windows ends at exit half-way through its
// first use would leave the guard held for the exit's drain to wait on for
// ever. WSAStartup counts its calls, so a second one costs nothing.
bool winsockStarted() {
    static std::atomic<bool> started{false};
    if (!started.load()) {
        WSADATA data;
        started = ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }
    return started.load();
}

int errnoOf(int wsa) {
    switch (wsa) {
        case WSAECONNREFUSED:
            return ECONNREFUSED;
        case WSAECONNRESET:
        case WSAECONNABORTED:
            return ECONNRESET;
        case WSAENOTCONN:
        case WSAESHUTDOWN:
            return ENOTCONN;
        case WSAETIMEDOUT:
            return ETIMEDOUT;
        case WSAEHOSTUNREACH:
        case WSAEHOSTDOWN:
            return EHOSTUNREACH;
        case WSAENETUNREACH:
        case WSAENETDOWN:
            return ENETUNREACH;
        case WSAEADDRNOTAVAIL:
            return EADDRNOTAVAIL;
        case WSAEAFNOSUPPORT:
            return EAFNOSUPPORT;
        case WSAEMFILE:
            return EMFILE;
        case WSAENOBUFS:
            return ENOBUFS;
        default:
            return EIO;
    }
}

// Waits until s is ready to write (or to read) or the deadline passes: 0 when
// ready, else the error.
int waitFor(SOCKET s, bool writing, StreamSocket::Clock::time_point deadline) {
    const auto left = std::chrono::ceil<milliseconds>(deadline - StreamSocket::Clock::now());
    if (left <= milliseconds::zero()) {
        return ETIMEDOUT;
    }
    fd_set ready, failed;
    FD_ZERO(&ready);
    FD_ZERO(&failed);
    FD_SET(s, &ready);
    FD_SET(s, &failed);
    timeval wait{static_cast<long>(left.count() / 1000),
                 static_cast<long>(left.count() % 1000 * 1000)};
    const int got =
        ::select(0, writing ? nullptr : &ready, writing ? &ready : nullptr, &failed, &wait);
    if (got == 0) {
        return ETIMEDOUT;
    }
    if (got < 0) {
        return errnoOf(::WSAGetLastError());
    }
    if (FD_ISSET(s, &failed)) {
        int error = 0;
        int length = sizeof error;
        ::getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length);
        return errnoOf(error ? error : WSAECONNREFUSED);
    }
    return 0;
}

int connectOne(const addrinfo& address, StreamSocket::Clock::time_point deadline, SOCKET& s) {
    s = ::socket(address.ai_family, address.ai_socktype, address.ai_protocol);
    if (s == INVALID_SOCKET) {
        return errnoOf(::WSAGetLastError());
    }
    u_long nonBlocking = 1;
    ::ioctlsocket(s, FIONBIO, &nonBlocking);
    const BOOL on = TRUE;
    ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
    if (::connect(s, address.ai_addr, static_cast<int>(address.ai_addrlen)) == 0) {
        return 0;
    }
    if (const int error = ::WSAGetLastError(); error != WSAEWOULDBLOCK) {
        return errnoOf(error);
    }
    if (const int error = waitFor(s, true, deadline)) {
        return error;
    }
    int error = 0;
    int length = sizeof error;
    ::getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length);
    return error ? errnoOf(error) : 0;
}

}  // namespace

StreamSocket StreamSocket::connect(const std::string& host, std::uint16_t port,
                                   Clock::time_point deadline, int& error) {
    StreamSocket connected;
    if (!winsockStarted()) {
        error = ENETDOWN;
        return connected;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) {
        error = EHOSTUNREACH;
        return connected;
    }
    error = EHOSTUNREACH;
    for (const addrinfo* a = found; a; a = a->ai_next) {
        SOCKET s = INVALID_SOCKET;
        error = connectOne(*a, deadline, s);
        if (error == 0) {
            char numeric[NI_MAXHOST] = {};
            ::getnameinfo(a->ai_addr, static_cast<socklen_t>(a->ai_addrlen), numeric,
                          sizeof numeric, nullptr, 0, NI_NUMERICHOST);
            connected.handle_ = static_cast<std::intptr_t>(s);
            connected.peerHost_ = numeric;
            connected.peerPort_ = port;
            break;
        }
        if (s != INVALID_SOCKET) {
            ::closesocket(s);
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
    if (handle_ != -1) {
        ::closesocket(static_cast<SOCKET>(handle_));
    }
}

StreamSocket::operator bool() const {
    return handle_ != -1;
}

int StreamSocket::sendAll(std::span<const std::uint8_t> bytes, Clock::time_point deadline) {
    const auto s = static_cast<SOCKET>(handle_);
    while (!bytes.empty()) {
        const int sent = ::send(s, reinterpret_cast<const char*>(bytes.data()),
                                static_cast<int>(bytes.size()), 0);
        if (sent >= 0) {
            bytes = bytes.subspan(static_cast<std::size_t>(sent));
            continue;
        }
        if (const int error = ::WSAGetLastError(); error != WSAEWOULDBLOCK) {
            return errnoOf(error);
        }
        if (const int error = waitFor(s, true, deadline)) {
            return error;
        }
    }
    return 0;
}

long StreamSocket::receive(std::span<std::uint8_t> into, Clock::time_point deadline) {
    const auto s = static_cast<SOCKET>(handle_);
    for (;;) {
        const int got =
            ::recv(s, reinterpret_cast<char*>(into.data()), static_cast<int>(into.size()), 0);
        if (got >= 0) {
            return got;
        }
        if (const int error = ::WSAGetLastError(); error != WSAEWOULDBLOCK) {
            return -errnoOf(error);
        }
        if (const int error = waitFor(s, false, deadline)) {
            return -error;
        }
    }
}

}  // namespace morvane
