#include "socket_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>

#include <QTimer>
#include <cerrno>

#include "wire/framing.h"

namespace {

// Anything longer than the largest request is cut: no input makes memory grow.
constexpr std::size_t kLargestPacket = wire::framing::kMaxRequest + 1;
// Packets taken in one turn; the rest wait for the next, so the window stays
// responsive under a flood.
constexpr int kPacketsPerTurn = 256;
// How long accepting pauses when no descriptor is to be had at all.
constexpr int kOutOfDescriptorsPauseMs = 200;

// recv() gives 0 both for an empty packet and for a closed peer.
bool peerClosed(int fd) {
    pollfd probe{fd, POLLRDHUP, 0};
    return ::poll(&probe, 1, 0) > 0 && (probe.revents & (POLLHUP | POLLRDHUP | POLLERR));
}

wire::UniqueFd spareDescriptor() {
    return wire::UniqueFd{::open("/dev/null", O_RDONLY | O_CLOEXEC)};
}

}  // namespace

SocketServer::SocketServer(int listener, PacketHandler onPacket, std::function<void()> onTurn,
                           std::uint32_t busHz)
    : listener_(listener),
      listenerNotifier_(listener, QSocketNotifier::Read),
      spare_(spareDescriptor()),
      onPacket_(std::move(onPacket)),
      onTurn_(std::move(onTurn)),
      buffer_(kLargestPacket) {
    QObject::connect(&listenerNotifier_, &QSocketNotifier::activated, this,
                     [this] { acceptClients(); });
    if (busHz > 0) {
        pacer_.emplace(busHz, [this](int fd, const std::vector<std::uint8_t>& reply) {
            answer(fd, reply);
            // The client's next transaction may start now.
            if (const auto client = clients_.find(fd); client != clients_.end()) {
                client->second.notifier->setEnabled(true);
            }
        });
    }
}

void SocketServer::acceptClients() {
    for (;;) {
        wire::UniqueFd fd{
            ::accept4(listener_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC)};
        if (!fd) {
            if ((errno == EMFILE || errno == ENFILE) && refuseOneClient()) {
                continue;
            }
            return;  // EAGAIN: nobody else waits
        }
        if (clients_.size() >= kMaxClients) {
            continue;  // refused: closed at once
        }
        const int key = fd.get();
        auto notifier = std::make_unique<QSocketNotifier>(key, QSocketNotifier::Read);
        QObject::connect(notifier.get(), &QSocketNotifier::activated, this,
                         [this, key] { readFrom(key); });
        clients_[key] = Client{std::move(fd), std::move(notifier)};
    }
}

// Out of descriptors, the waiting client would keep the listener readable and the
// loop spinning: the spare descriptor makes room to take it and close it at once.
// With not even that to be had, accepting pauses a moment instead of spinning.
bool SocketServer::refuseOneClient() {
    spare_ = wire::UniqueFd{};
    const bool refused =
        wire::UniqueFd{::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC)}.get() >= 0;
    spare_ = spareDescriptor();
    if (refused && spare_) {
        return true;
    }
    listenerNotifier_.setEnabled(false);
    QTimer::singleShot(kOutOfDescriptorsPauseMs, this,
                       [this] { listenerNotifier_.setEnabled(true); });
    return false;
}

void SocketServer::readFrom(int fd) {
    bool closed = false;
    // On a paced bus a client has one transaction on the wire at a time; its next
    // request waits in its socket until this one is answered.
    const int perTurn = pacer_ ? 1 : kPacketsPerTurn;
    for (int taken = 0; taken < perTurn; ++taken) {
        const ssize_t size = ::recv(fd, buffer_.data(), buffer_.size(), MSG_DONTWAIT);
        if (size < 0) {
            closed = errno != EAGAIN && errno != EINTR;
            break;
        }
        if (size == 0 && peerClosed(fd)) {
            closed = true;
            break;
        }
        const std::span request(buffer_.data(), static_cast<std::size_t>(size));
        std::vector<std::uint8_t> reply = onPacket_(request);
        if (pacer_) {
            clients_.at(fd).notifier->setEnabled(false);
            pacer_->hold(fd, request, std::move(reply));
        } else {
            answer(fd, reply);
        }
    }
    if (closed) {
        clients_.erase(fd);
    }
    onTurn_();
}

void SocketServer::answer(int fd, const std::vector<std::uint8_t>& answer) {
    // A client waits for each answer before its next request; one that does not
    // read its answers loses those that find its queue full, and nobody waits.
    ::send(fd, answer.data(), answer.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
}
