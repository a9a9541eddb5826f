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
// How long a refused client is kept, for it to read its refusal and go.
constexpr int kRefusedKeptMs = 1000;

// recv() gives 0 both for an empty packet and for a closed peer.
bool peerClosed(int fd) {
    pollfd probe{fd, POLLRDHUP, 0};
    return ::poll(&probe, 1, 0) > 0 && (probe.revents & (POLLHUP | POLLRDHUP | POLLERR));
}

wire::UniqueFd spareDescriptor() {
    return wire::UniqueFd{::open("/dev/null", O_RDONLY | O_CLOEXEC)};
}

// Reads what a refused client sent and drops it; false once the client has closed.
bool discardRequests(int fd, std::vector<std::uint8_t>& buffer) {
    for (;;) {
        const ssize_t size = ::recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
        if (size < 0) {
            return errno == EAGAIN || errno == EINTR;
        }
        if (size == 0 && peerClosed(fd)) {
            return false;
        }
    }
}

}  // namespace

SocketServer::SocketServer(int listener, PacketHandler onPacket, std::function<void()> onTurn,
                           std::uint32_t busHz)
    : listener_(listener),
      listenerNotifier_(listener, QSocketNotifier::Read),
      spare_(spareDescriptor()),
      onPacket_(std::move(onPacket)),
      onTurn_(std::move(onTurn)),
      buffer_(kLargestPacket),
      hangUpNotifier_(hangUps_.fd(), QSocketNotifier::Read) {
    QObject::connect(&listenerNotifier_, &QSocketNotifier::activated, this,
                     [this] { acceptClients(); });
    // A client that goes while its transaction is on the wire frees its place and
    // the wire at once.
    QObject::connect(&hangUpNotifier_, &QSocketNotifier::activated, this, [this] {
        for (const int fd : hangUps_.gone()) {
            removeClient(fd);
        }
    });
    if (busHz > 0) {
        pacer_.emplace(busHz, [this](int fd, const std::vector<std::uint8_t>& reply) {
            answer(fd, reply);
            // The client's next transaction may start now.
            if (const auto client = clients_.find(fd); client != clients_.end()) {
                hangUps_.forget(fd);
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
            refuse(std::move(fd));
            continue;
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

// The client is told, in a packet, and its end shut. Closing the connection with
// its request unread would give it a reset instead: it is kept a moment, and what
// it sends is dropped, until it goes. More refused clients than the limit at once
// are a flood: those are closed at once.
void SocketServer::refuse(wire::UniqueFd fd) {
    const std::uint8_t refusal = wire::framing::kTooManyClients;
    ::send(fd.get(), &refusal, sizeof refusal, MSG_DONTWAIT | MSG_NOSIGNAL);
    ::shutdown(fd.get(), SHUT_WR);
    if (!discardRequests(fd.get(), buffer_) || refused_.size() >= kMaxClients) {
        return;
    }
    const std::uint64_t key = refusals_++;
    auto notifier = std::make_unique<QSocketNotifier>(fd.get(), QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, this, [this, key] {
        if (!discardRequests(refused_.at(key).fd.get(), buffer_)) {
            refused_.erase(key);
        }
    });
    refused_[key] = Client{std::move(fd), std::move(notifier)};
    QTimer::singleShot(kRefusedKeptMs, this, [this, key] {
        if (const auto refused = refused_.find(key); refused != refused_.end()) {
            discardRequests(refused->second.fd.get(), buffer_);
            refused_.erase(refused);
        }
    });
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
            hangUps_.watch(fd);
            pacer_->hold(fd, request, std::move(reply));
        } else {
            answer(fd, reply);
        }
    }
    if (closed) {
        removeClient(fd);
    }
    onTurn_();
}

void SocketServer::removeClient(int fd) {
    if (pacer_) {
        pacer_->drop(fd);
    }
    hangUps_.forget(fd);
    clients_.erase(fd);
}

void SocketServer::answer(int fd, const std::vector<std::uint8_t>& answer) {
    // A client waits for each answer before its next request; one that does not
    // read its answers loses those that find its queue full, and nobody waits.
    ::send(fd, answer.data(), answer.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
}
