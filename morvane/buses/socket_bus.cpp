#include "morvane/buses/socket_bus.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cerrno>
#include <thread>
#include <vector>

#include "morvane/buses/exclusion.h"
#include "wire/bus_time.h"
#include "wire/framing.h"
#include "wire/socket_path.h"

namespace morvane {

namespace {

namespace framing = wire::framing;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A peer that closed or reset: it may be back already under the same name.
bool peerGone(int error) {
    return error == EPIPE || error == ECONNRESET || error == ENOTCONN;
}

BusError silence(const std::string& device, Step step, std::uint8_t address, milliseconds waited) {
    BusError error = systemError(device, step, address, ETIMEDOUT);
    error.cause = Cause::noAnswerInTime;
    error.waited = waited;
    return error;
}

// Waits, however many signals arrive, until fd is ready for events or the
// deadline passes. Returns 0 when ready, else the error.
int waitFor(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        const auto left = std::chrono::ceil<milliseconds>(deadline - Clock::now());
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

}  // namespace

milliseconds SocketBus::timeLimit(std::size_t bytes) {
    // The address byte, then the bytes written or read.
    const auto wire = wire::wireTime(wire::transactionClocks(1 + bytes), wire::kSlowestBusHz);
    return kTimeLimit + std::chrono::ceil<milliseconds>(wire);
}

OpenResult SocketBus::open(const std::string& path, const std::string& connectPath,
                           std::uint8_t address) {
    sockaddr_un peer;
    if (std::string problem = wire::socketAddress(connectPath, peer); !problem.empty()) {
        BusError error = systemError(path, Step::connect, address, EINVAL);
        error.cause = Cause::phrase;
        error.phrase = problem;
        return {nullptr, error};
    }
    wire::UniqueFd fd{::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)};
    if (!fd) {
        return {nullptr, systemError(path, Step::connect, address, errno)};
    }
    // A Unix socket's connect() does not wait while the display's queue of
    // connections is full: it says EAGAIN, and is tried again until the limit.
    const auto deadline = Clock::now() + kTimeLimit;
    while (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&peer), sizeof peer) < 0) {
        if (errno == EINTR) {
            continue;
        }
        if (errno != EAGAIN) {
            return {nullptr, systemError(path, Step::connect, address, errno)};
        }
        if (Clock::now() >= deadline) {
            return {nullptr, silence(path, Step::connect, address, kTimeLimit)};
        }
        std::this_thread::sleep_for(milliseconds(10));
    }
    // Opened through connectPath while it leads where the socket was checked to be.
    wire::UniqueFd lockFile = openLockFile(socketLockPath(connectPath));
    return {std::unique_ptr<Bus>(new SocketBus(path, std::move(fd), std::move(lockFile))), {}};
}

BusResult SocketBus::write(std::uint8_t address, std::span<const std::uint8_t> bytes) {
    std::uint8_t header = framing::writeHeader(address);
    const iovec parts[2] = {{&header, 1}, {const_cast<std::uint8_t*>(bytes.data()), bytes.size()}};
    return transact(address, Step::write, parts, {}, timeLimit(bytes.size()));
}

BusResult SocketBus::read(std::uint8_t address, std::span<std::uint8_t> into) {
    auto request = framing::readRequest(address, into.size());
    const iovec part{request.data(), request.size()};
    return transact(address, Step::read, {&part, 1}, into, timeLimit(into.size()));
}

BusResult SocketBus::transact(std::uint8_t address, Step step, std::span<const iovec> request,
                              std::span<std::uint8_t> readInto, milliseconds limit) {
    const auto failed = [&](int error) {
        if (error == ETIMEDOUT) {
            return BusResult{BusStatus::failed, silence(device(), step, address, limit)};
        }
        return failure(peerGone(error) ? BusStatus::gone : BusStatus::failed, step, address, error);
    };
    // One deadline for the whole wait, so that signals cannot stretch it.
    const auto deadline = Clock::now() + limit;
    msghdr message{};
    message.msg_iov = const_cast<iovec*>(request.data());
    message.msg_iovlen = request.size();
    // A packet goes whole or not at all; a closed peer must not raise SIGPIPE.
    while (::sendmsg(fd_.get(), &message, MSG_NOSIGNAL) < 0) {
        if (errno == EAGAIN) {
            if (const int error = waitFor(fd_.get(), POLLOUT, deadline)) {
                return failed(error);
            }
        } else if (errno != EINTR) {
            return failed(errno);
        }
    }
    std::vector<std::uint8_t> answer(1 + readInto.size());
    ssize_t got;
    while ((got = ::recv(fd_.get(), answer.data(), answer.size(), 0)) < 0) {
        if (errno == EAGAIN) {
            if (const int error = waitFor(fd_.get(), POLLIN, deadline)) {
                return failed(error);
            }
        } else if (errno != EINTR) {
            return failed(errno);
        }
    }
    if (got == 0) {
        return failed(ECONNRESET);  // the display closed while we waited
    }
    if (answer[0] == framing::kNoAnswer) {
        return failure(BusStatus::noAnswer, step, address, ENXIO);
    }
    if (answer[0] == framing::kTooManyClients) {
        BusResult full = failure(BusStatus::failed, step, address, EUSERS);
        full.error.cause = Cause::displayFull;
        return full;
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
