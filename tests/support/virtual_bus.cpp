#include "virtual_bus.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

#include "lcdsim/core/listener.h"
#include "lcdsim/core/tcp_listener.h"
#include "wire/framing.h"

namespace testing_support {

VirtualBus::VirtualBus(std::string socketPath, std::uint8_t address, wire::Board board,
                       bool overTcp)
    : path_(std::move(socketPath)), receiver_(address, {}, board) {
    const lcd::Listening listening = lcd::listenOn(path_);
    listener_ = listening.fd;
    if (listener_ < 0 || ::pipe2(wakeup_, O_CLOEXEC) < 0) {
        throw std::runtime_error("virtual bus: " + listening.error);
    }
    if (overTcp) {
        const lcd::TcpListening tcp = lcd::listenOnTcp({"127.0.0.1", 0});
        if (tcp.fd < 0) {
            throw std::runtime_error("virtual bus: " + tcp.error);
        }
        tcpListener_ = tcp.fd;
        tcpDevice_ = wire::TcpEndpoint{tcp.address, tcp.port}.text();
    }
    thread_ = std::jthread([this](std::stop_token stop) { serve(stop); });
}

VirtualBus::~VirtualBus() {
    thread_.request_stop();
    [[maybe_unused]] auto ignored = ::write(wakeup_[1], "x", 1);
    thread_.join();
    for (int fd : clients_) {
        ::close(fd);
    }
    ::close(listener_);
    if (tcpListener_ >= 0) {
        ::close(tcpListener_);
    }
    ::close(wakeup_[0]);
    ::close(wakeup_[1]);
    ::unlink(path_.c_str());
}

void VirtualBus::settle() {
    std::unique_lock lock(mutex_);
    const auto ticket = ++settleRequests_;
    lock.unlock();
    [[maybe_unused]] auto ignored = ::write(wakeup_[1], "s", 1);
    lock.lock();
    settled_.wait(lock, [&] { return settleDone_ >= ticket; });
}

void VirtualBus::closeClients() {
    {
        std::lock_guard lock(mutex_);
        hangUp_ = true;
    }
    settle();
}

std::vector<Packet> VirtualBus::packets() {
    std::lock_guard lock(mutex_);
    return packets_;
}

void VirtualBus::clearPackets() {
    std::lock_guard lock(mutex_);
    packets_.clear();
}

void VirtualBus::withModule(const std::function<void(lcd::Module&)>& f) {
    std::lock_guard lock(mutex_);
    f(receiver_.module());
}

void VirtualBus::withReceiver(const std::function<void(lcd::PacketReceiver&)>& f) {
    std::lock_guard lock(mutex_);
    f(receiver_);
}

// Each wake-up takes in everything queued: new connections (which may hold data
// already) and every client's packets. What was sent before a settle request is
// queued by the time the request arrives, so answering it after a full pass is safe.
void VirtualBus::serve(std::stop_token stop) {
    while (!stop.stop_requested()) {
        std::vector<pollfd> fds{
            {wakeup_[0], POLLIN, 0}, {listener_, POLLIN, 0}, {tcpListener_, POLLIN, 0}};
        for (int fd : clients_) {
            fds.push_back({fd, POLLIN, 0});
        }
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            continue;
        }
        for (int client; (client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) {
            clients_.push_back(client);
            serials_[client] = ++connections_;
        }
        for (int client; tcpListener_ >= 0 &&
                         (client = ::accept4(tcpListener_, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) {
            clients_.push_back(client);
            serials_[client] = ++connections_;
            streams_.emplace(client, wire::framing::StreamReader(wire::framing::kMaxRequest));
        }
        for (auto it = clients_.begin(); it != clients_.end();) {
            bool closed = false;
            receiveFrom(*it, closed);
            if (closed) {
                serials_.erase(*it);
                streams_.erase(*it);
                ::close(*it);
                it = clients_.erase(it);
            } else {
                ++it;
            }
        }
        if (fds[0].revents & POLLIN) {
            char drain[64];
            [[maybe_unused]] auto ignored = ::read(wakeup_[0], drain, sizeof drain);
            std::lock_guard lock(mutex_);
            if (hangUp_) {
                for (int fd : clients_) {
                    ::close(fd);
                }
                clients_.clear();
                serials_.clear();
                streams_.clear();
                hangUp_ = false;
            }
            settleDone_ = settleRequests_;
            settled_.notify_all();
        }
    }
}

void VirtualBus::receiveFrom(int fd, bool& closed) {
    std::vector<std::uint8_t> buffer(wire::framing::kMaxRequest + 1);
    for (;;) {
        const ssize_t size = ::recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
        if (size == 0 || (size < 0 && errno != EAGAIN && errno != EINTR)) {
            closed = true;
            return;
        }
        if (size < 0) {
            return;
        }
        const std::span<const std::uint8_t> received(buffer.data(), static_cast<std::size_t>(size));
        const auto stream = streams_.find(fd);
        if (stream == streams_.end()) {
            take(fd, received, false);
            continue;
        }
        stream->second.add(received);
        while (const std::optional<std::vector<std::uint8_t>> packet = stream->second.next()) {
            take(fd, *packet, true);
        }
        if (stream->second.broken()) {
            closed = true;
            return;
        }
    }
}

void VirtualBus::take(int fd, std::span<const std::uint8_t> packet, bool framed) {
    Packet record;
    record.received = std::chrono::steady_clock::now();
    record.client = serials_[fd];
    if (const auto request = wire::framing::parseRequest(packet)) {
        record.address = request->address;
        record.read = request->read;
        record.bytes.assign(request->written.begin(), request->written.end());
        record.count = request->count;
    }
    std::vector<std::uint8_t> answer;
    {
        std::lock_guard lock(mutex_);
        answer = receiver_.take(packet);
        packets_.push_back(std::move(record));
    }
    if (framed) {
        answer = wire::framing::framed(answer);
    }
    ::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
}

}  // namespace testing_support
