#include "morvane/socket_bus.h"

#include <sys/socket.h>
#include <sys/un.h>

#include <cerrno>
#include <vector>

#include "wire/framing.h"
#include "wire/socket_path.h"

namespace morvane {

namespace {

namespace framing = wire::framing;

bool setTimeLimit(int fd) {
    const timeval limit{SocketBus::kTimeLimit.count() / 1000,
                        SocketBus::kTimeLimit.count() % 1000 * 1000};
    return ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit) == 0 &&
           ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit) == 0;
}

bool timedOut(int error) {
    return error == EAGAIN || error == EWOULDBLOCK;
}

// A peer that closed or reset: it may be back already under the same name.
bool peerGone(int error) {
    return error == EPIPE || error == ECONNRESET || error == ENOTCONN;
}

BusError silence(const std::string& device, Step step, std::uint8_t address) {
    BusError error = systemError(device, step, address, ETIMEDOUT);
    error.cause = Cause::noAnswerInTime;
    error.waited = SocketBus::kTimeLimit;
    return error;
}

}  // namespace

Opened SocketBus::open(const std::string& path, const std::string& connectPath,
                       std::uint8_t address) {
    sockaddr_un peer;
    if (std::string problem = wire::socketAddress(connectPath, peer); !problem.empty()) {
        BusError error = systemError(path, Step::connect, address, EINVAL);
        error.cause = Cause::phrase;
        error.phrase = problem;
        return {nullptr, error};
    }
    wire::UniqueFd fd{::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0)};
    // The send time limit also bounds connect(), which waits while the display's
    // queue of connections is full.
    if (!fd || !setTimeLimit(fd.get()) ||
        ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&peer), sizeof peer) < 0) {
        if (timedOut(errno)) {
            return {nullptr, silence(path, Step::connect, address)};
        }
        return {nullptr, systemError(path, Step::connect, address, errno)};
    }
    return {std::unique_ptr<Bus>(new SocketBus(path, std::move(fd))), {}};
}

BusResult SocketBus::write(std::uint8_t address, std::span<const std::uint8_t> bytes) {
    std::uint8_t header = framing::writeHeader(address);
    const iovec parts[2] = {{&header, 1}, {const_cast<std::uint8_t*>(bytes.data()), bytes.size()}};
    return transact(address, Step::write, parts, {});
}

BusResult SocketBus::read(std::uint8_t address, std::span<std::uint8_t> into) {
    auto request = framing::readRequest(address, into.size());
    const iovec part{request.data(), request.size()};
    return transact(address, Step::read, {&part, 1}, into);
}

BusResult SocketBus::transact(std::uint8_t address, Step step, std::span<const iovec> request,
                              std::span<std::uint8_t> readInto) {
    const auto failed = [&](int error) {
        if (timedOut(error)) {
            return BusResult{BusStatus::failed, silence(device(), step, address)};
        }
        return failure(peerGone(error) ? BusStatus::gone : BusStatus::failed, step, address, error);
    };
    msghdr message{};
    message.msg_iov = const_cast<iovec*>(request.data());
    message.msg_iovlen = request.size();
    // A packet goes whole or not at all; a closed peer must not raise SIGPIPE.
    while (::sendmsg(fd_.get(), &message, MSG_NOSIGNAL) < 0) {
        if (errno != EINTR) {
            return failed(errno);
        }
    }
    std::vector<std::uint8_t> answer(1 + readInto.size());
    ssize_t got;
    while ((got = ::recv(fd_.get(), answer.data(), answer.size(), 0)) < 0) {
        if (errno != EINTR) {
            return failed(errno);
        }
    }
    if (got == 0) {
        return failed(ECONNRESET);  // the display closed while we waited
    }
    if (answer[0] == framing::kNoAnswer) {
        return failure(BusStatus::noAnswer, step, address, ENXIO);
    }
    if (answer[0] != framing::kAcknowledged || static_cast<std::size_t>(got) != answer.size()) {
        BusResult nonsense = failure(BusStatus::failed, step, address, EPROTO);
        nonsense.error.cause = Cause::nonsense;
        return nonsense;
    }
    std::copy(answer.begin() + 1, answer.end(), readInto.begin());
    return {};
}

}  // namespace morvane
