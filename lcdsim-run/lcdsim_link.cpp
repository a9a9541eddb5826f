#include "lcdsim-run/lcdsim_link.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "wire/bus_time.h"
#include "wire/framing.h"

namespace lcdrun {

namespace framing = wire::framing;

namespace {

using std::chrono::milliseconds;

// lcdsim answers once the transaction would have ended on its wire: the wait
// allows for that at the slowest clock it paces, plus the library's own two
// seconds for a display that does not answer.
constexpr milliseconds kBeyondWireTime{2000};

milliseconds answerLimit(std::span<const std::uint8_t> request) {
    // The address byte and what is written; for a read, the address again after
    // a repeated start (a clock more, too) and the bytes read.
    const auto parsed = framing::parseRequest(request);
    std::uint64_t bytes = 1 + (parsed ? parsed->written.size() : request.size());
    if (parsed && parsed->read) {
        bytes += 1 + (parsed->blockRead ? 1 + framing::kMaxBlock : parsed->count);
    }
    const auto wire = wire::wireTime(wire::transactionClocks(bytes) + 1, wire::kSlowestBusHz);
    return kBeyondWireTime + std::chrono::ceil<milliseconds>(wire);
}

bool peerGone(int error) {
    return error == EPIPE || error == ECONNRESET || error == ENOTCONN;
}

}  // namespace

LcdsimLink::LcdsimLink(std::string path, bool defaultPath) : path_(std::move(path)) {
    if (defaultPath) {
        directory_ = wire::PrivateDirectory::open(wire::directoryOf(path_), false);
    }
}

LinkFailure LcdsimLink::connect() {
    fd_ = wire::UniqueFd{};
    if (directory_ && !directory_->problem().empty()) {
        return {directory_->missing(), directory_->problem()};
    }
    const std::string target = directory_ ? directory_->pathOf(wire::baseNameOf(path_)) : path_;
    sockaddr_un address;
    if (std::string problem = wire::socketAddress(target, address); !problem.empty()) {
        return {false, problem};
    }
    wire::UniqueFd fd{::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0)};
    // A send waits no longer than an answer: a stopped lcdsim fills its queue.
    const timeval limit{kBeyondWireTime.count() / 1000, kBeyondWireTime.count() % 1000 * 1000};
    if (!fd || ::setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit) < 0 ||
        ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) < 0) {
        const int error = errno;
        return {error == ENOENT || error == ECONNREFUSED, std::strerror(error)};
    }
    fd_ = std::move(fd);
    return {};
}

WireAnswer LcdsimLink::transact(std::span<const std::uint8_t> request) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!fd_ && connect().failed()) {
            return {ENXIO, {}};
        }
        ssize_t sent;
        while ((sent = ::send(fd_.get(), request.data(), request.size(), MSG_NOSIGNAL)) < 0 &&
               errno == EINTR) {
        }
        if (sent < 0) {
            const int error = errno;
            fd_ = wire::UniqueFd{};
            if (peerGone(error)) {
                continue;  // nothing went: once more, to an lcdsim started anew
            }
            return {error == EAGAIN ? ETIMEDOUT : EIO, {}};
        }
        pollfd answerReady{fd_.get(), POLLIN, 0};
        const auto deadline = std::chrono::steady_clock::now() + answerLimit(request);
        int ready;
        do {
            const auto left =
                std::chrono::ceil<milliseconds>(deadline - std::chrono::steady_clock::now());
            ready = ::poll(&answerReady, 1, static_cast<int>(std::max<long>(left.count(), 0)));
        } while (ready < 0 && errno == EINTR);
        std::vector<std::uint8_t> answer(framing::kMaxAnswer + 1);
        const ssize_t got =
            ready > 0 ? ::recv(fd_.get(), answer.data(), answer.size(), MSG_DONTWAIT) : -1;
        if (got <= 0) {
            // A late answer must not pass for the next one's: the connection goes.
            fd_ = wire::UniqueFd{};
            return {ready == 0 ? ETIMEDOUT : ENXIO, {}};
        }
        answer.resize(static_cast<std::size_t>(got));
        return {0, std::move(answer)};
    }
    return {ENXIO, {}};
}

}  // namespace lcdrun
