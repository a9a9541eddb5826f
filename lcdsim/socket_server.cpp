#include "socket_server.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

namespace {

// A packet larger than this is cut: no input makes memory grow.
constexpr std::size_t kLargestPacket = 64 * 1024;
// Packets taken in one turn; the rest wait for the next, so the window stays
// responsive under a flood.
constexpr int kPacketsPerTurn = 256;

// recv() gives 0 both for an empty packet and for a closed peer.
bool peerClosed(int fd) {
    pollfd probe{fd, POLLRDHUP, 0};
    return ::poll(&probe, 1, 0) > 0 && (probe.revents & (POLLHUP | POLLRDHUP | POLLERR));
}

}  // namespace

SocketServer::SocketServer(int listener, PacketHandler onPacket, std::function<void()> onTurn)
    : listener_(listener),
      listenerNotifier_(listener, QSocketNotifier::Read),
      onPacket_(std::move(onPacket)),
      onTurn_(std::move(onTurn)),
      buffer_(kLargestPacket) {
    QObject::connect(&listenerNotifier_, &QSocketNotifier::activated, this,
                     [this] { acceptClients(); });
}

void SocketServer::acceptClients() {
    for (;;) {
        morvane::UniqueFd fd{
            ::accept4(listener_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC)};
        if (!fd) {
            return;
        }
        const int key = fd.get();
        auto notifier = std::make_unique<QSocketNotifier>(key, QSocketNotifier::Read);
        QObject::connect(notifier.get(), &QSocketNotifier::activated, this,
                         [this, key] { readFrom(key); });
        clients_[key] = Client{std::move(fd), std::move(notifier)};
    }
}

void SocketServer::readFrom(int fd) {
    bool closed = false;
    for (int taken = 0; taken < kPacketsPerTurn; ++taken) {
        const ssize_t size = ::recv(fd, buffer_.data(), buffer_.size(), MSG_DONTWAIT);
        if (size < 0) {
            closed = errno != EAGAIN && errno != EINTR;
            break;
        }
        if (size == 0 && peerClosed(fd)) {
            closed = true;
            break;
        }
        onPacket_(std::span(buffer_.data(), static_cast<std::size_t>(size)));
    }
    if (closed) {
        clients_.erase(fd);
    }
    onTurn_();
}
