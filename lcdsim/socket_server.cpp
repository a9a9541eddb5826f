#include "socket_server.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <QTimer>
#include <cerrno>

#include "wire/framing.h"
#include "wire/stream_framing.h"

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

// A packet as a client's connection carries it: whole on the socket, framed on TCP.
std::vector<std::uint8_t> asSent(std::vector<std::uint8_t> packet, bool stream) {
    return stream ? wire::framing::framed(packet) : packet;
}

}  // namespace

SocketServer::SocketServer(int listener, PacketHandler onPacket, std::function<void()> onTurn,
                           std::uint32_t busHz)
    : spare_(spareDescriptor()),
      onPacket_(std::move(onPacket)),
      onTurn_(std::move(onTurn)),
      buffer_(kLargestPacket),
      hangUpNotifier_(hangUps_.fd(), QSocketNotifier::Read) {
    auto unix = std::make_unique<Listener>();
    unix->fd = wire::UniqueFd{listener};
    listeners_.push_back(std::move(unix));
    Listener& first = *listeners_.back();
    first.notifier = std::make_unique<QSocketNotifier>(listener, QSocketNotifier::Read);
    QObject::connect(first.notifier.get(), &QSocketNotifier::activated, this,
                     [this, &first] { acceptClients(first); });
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
            // The client's next transaction may start now: on TCP it may have
            // come already, read with the one before.
            if (const auto client = clients_.find(fd); client != clients_.end()) {
                hangUps_.forget(fd);
                client->second.notifier->setEnabled(true);
                if (client->second.stream && client->second.stream->held() > 0) {
                    QTimer::singleShot(0, this, [this, fd] { readFrom(fd); });
                }
            }
        });
    }
}

void SocketServer::serveTcp(int listener, Admission admit) {
    auto tcp = std::make_unique<Listener>();
    tcp->fd = wire::UniqueFd{listener};
    tcp->stream = true;
    tcp->admit = std::move(admit);
    tcp->notifier = std::make_unique<QSocketNotifier>(listener, QSocketNotifier::Read);
    Listener& added = *tcp;
    QObject::connect(added.notifier.get(), &QSocketNotifier::activated, this,
                     [this, &added] { acceptClients(added); });
    listeners_.push_back(std::move(tcp));
}

void SocketServer::acceptClients(Listener& listener) {
    for (;;) {
        wire::UniqueFd fd{
            ::accept4(listener.fd.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC)};
        if (!fd) {
            if ((errno == EMFILE || errno == ENFILE) && refuseOneClient(listener)) {
                continue;
            }
            return;  // EAGAIN: nobody else waits
        }
        if (listener.admit && !listener.admit(fd.get())) {
            continue;
        }
        if (clients_.size() >= kMaxClients) {
            refuse(std::move(fd), listener.stream);
            continue;
        }
        const int key = fd.get();
        auto notifier = std::make_unique<QSocketNotifier>(key, QSocketNotifier::Read);
        QObject::connect(notifier.get(), &QSocketNotifier::activated, this,
                         [this, key] { readFrom(key); });
        Client client{std::move(fd), std::move(notifier), std::nullopt};
        if (listener.stream) {
            client.stream.emplace(wire::framing::kMaxRequest);
            // Each answer goes at once, not held to fill a segment.
            const int on = 1;
            ::setsockopt(key, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        }
        clients_[key] = std::move(client);
    }
}

// Out of descriptors, the waiting client would keep the listener readable and the
// loop spinning: the spare descriptor makes room to take it and close it at once.
// With not even that to be had, accepting pauses a moment instead of spinning.
bool SocketServer::refuseOneClient(Listener& listener) {
    spare_ = wire::UniqueFd{};
    const bool refused =
        wire::UniqueFd{::accept4(listener.fd.get(), nullptr, nullptr, SOCK_CLOEXEC)}.get() >= 0;
    spare_ = spareDescriptor();
    if (refused && spare_) {
        return true;
    }
    listener.notifier->setEnabled(false);
    QTimer::singleShot(kOutOfDescriptorsPauseMs, this,
                       [&listener] { listener.notifier->setEnabled(true); });
    return false;
}

// The client is told, in a packet, and its end shut. Closing the connection with
// its request unread would give it a reset instead: it is kept a moment, and what
// it sends is dropped, until it goes. More refused clients than the limit at once
// are a flood: those are closed at once.
void SocketServer::refuse(wire::UniqueFd fd, bool stream) {
    const std::vector<std::uint8_t> refusal = asSent({wire::framing::kTooManyClients}, stream);
    ::send(fd.get(), refusal.data(), refusal.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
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
    refused_[key] = Client{std::move(fd), std::move(notifier), std::nullopt};
    QTimer::singleShot(kRefusedKeptMs, this, [this, key] {
        if (const auto refused = refused_.find(key); refused != refused_.end()) {
            discardRequests(refused->second.fd.get(), buffer_);
            refused_.erase(refused);
        }
    });
}

void SocketServer::readFrom(int fd) {
    const auto client = clients_.find(fd);
    if (client == clients_.end()) {
        return;  // gone before a read put off for it
    }
    if (client->second.stream) {
        readStream(fd);
        onTurn_();
        return;
    }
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
        handle(fd, std::span(buffer_.data(), static_cast<std::size_t>(size)));
    }
    if (closed) {
        removeClient(fd);
    }
    onTurn_();
}

// As many packets a turn as on the socket; the bytes are read a buffer at a time,
// so a client holds at most one packet and one buffer here. A length no request
// can have ends the connection: what follows it cannot be told apart. Packets
// read with others but not handled this turn (on a paced bus, all but the first)
// are handled in a turn of their own, as nothing is left in the socket to wake it.
void SocketServer::readStream(int fd) {
    wire::framing::StreamReader& stream = *clients_.at(fd).stream;
    const int perTurn = pacer_ ? 1 : kPacketsPerTurn;
    bool closed = false;
    int taken = 0;
    while (taken < perTurn) {
        if (std::optional<std::vector<std::uint8_t>> packet = stream.next()) {
            ++taken;
            handle(fd, *packet);
            if (!clients_.count(fd)) {
                return;
            }
            continue;
        }
        if (stream.broken()) {
            answer(fd, {wire::framing::kNotATransaction});
            closed = true;
            break;
        }
        const ssize_t size = ::recv(fd, buffer_.data(), buffer_.size(), MSG_DONTWAIT);
        if (size <= 0) {
            closed = size == 0 || (errno != EAGAIN && errno != EINTR);
            break;
        }
        stream.add(std::span(buffer_.data(), static_cast<std::size_t>(size)));
    }
    if (closed) {
        removeClient(fd);
    } else if (taken == perTurn && stream.held() > 0 && !pacer_) {
        QTimer::singleShot(0, this, [this, fd] { readFrom(fd); });
    }
}

void SocketServer::handle(int fd, std::span<const std::uint8_t> request) {
    std::vector<std::uint8_t> reply = onPacket_(request);
    if (pacer_) {
        clients_.at(fd).notifier->setEnabled(false);
        hangUps_.watch(fd);
        pacer_->hold(fd, request, std::move(reply));
    } else {
        answer(fd, reply);
    }
}

void SocketServer::removeClient(int fd) {
    if (pacer_) {
        pacer_->drop(fd);
    }
    hangUps_.forget(fd);
    clients_.erase(fd);
}

// A client waits for each answer before its next request; one that does not read
// its answers loses those that find its queue full, and nobody waits. On TCP an
// answer lost would leave the rest of the stream unreadable: that client is shut
// out instead, and removed when its socket says so.
void SocketServer::answer(int fd, const std::vector<std::uint8_t>& answer) {
    const auto client = clients_.find(fd);
    const bool stream = client != clients_.end() && client->second.stream;
    const std::vector<std::uint8_t> sent = asSent(answer, stream);
    const ssize_t size = ::send(fd, sent.data(), sent.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (stream && size != static_cast<ssize_t>(sent.size())) {
        ::shutdown(fd, SHUT_RDWR);
    }
}
