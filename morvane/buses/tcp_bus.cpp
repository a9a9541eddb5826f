#include "morvane/buses/tcp_bus.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include "wire/bus_time.h"
#include "wire/framing.h"

namespace morvane {

namespace {

namespace framing = wire::framing;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A peer that closed or reset: it may be back already at the same address.
bool peerGone(int error) {
    return error == EPIPE || error == ECONNRESET || error == ENOTCONN;
}

BusError silence(const std::string& device, Step step, std::uint8_t address, milliseconds waited) {
    BusError error = systemError(device, step, address, ETIMEDOUT);
    error.cause = Cause::noAnswerInTime;
    error.waited = waited;
    return error;
}

}  // namespace

milliseconds TcpBus::timeLimit(std::size_t bytes) {
    // The address byte, then the bytes written or read.
    const auto wire = wire::wireTime(wire::transactionClocks(1 + bytes), wire::kSlowestBusHz);
    return kTimeLimit + std::chrono::ceil<milliseconds>(wire);
}

OpenResult TcpBus::open(const std::string& device, std::uint8_t address) {
    const wire::ParsedEndpoint parsed = wire::parseTcpEndpoint(device);
    if (!parsed.endpoint) {
        BusError error = systemError(device, Step::connect, address, EINVAL);
        error.cause = Cause::phrase;
        error.phrase = parsed.problem;
        return {nullptr, error};
    }
    int error = 0;
    StreamSocket socket = StreamSocket::connect(parsed.endpoint->host, parsed.endpoint->port,
                                                Clock::now() + kTimeLimit, error);
    if (!socket) {
        if (error == ETIMEDOUT) {
            return {nullptr, silence(device, Step::connect, address, kTimeLimit)};
        }
        return {nullptr, systemError(device, Step::connect, address, error)};
    }
    return {std::unique_ptr<Bus>(new TcpBus(device, std::move(socket))), {}};
}

BusResult TcpBus::write(std::uint8_t address, std::span<const std::uint8_t> bytes) {
    std::vector<std::uint8_t> request{framing::writeHeader(address)};
    request.insert(request.end(), bytes.begin(), bytes.end());
    return transact(address, Step::write, request, {}, timeLimit(bytes.size()));
}

BusResult TcpBus::read(std::uint8_t address, std::span<std::uint8_t> into) {
    const auto request = framing::readRequest(address, into.size());
    return transact(address, Step::read, request, into, timeLimit(into.size()));
}

// As on the socket, but for the framing: the answer may come in pieces, and a
// stream that breaks its framing cannot be read on, so it is dropped as gone.
BusResult TcpBus::transact(std::uint8_t address, Step step, std::span<const std::uint8_t> request,
                           std::span<std::uint8_t> readInto, milliseconds limit) {
    const auto failed = [&](int error) {
        if (error == ETIMEDOUT) {
            return BusResult{BusStatus::failed, silence(device(), step, address, limit)};
        }
        return failure(peerGone(error) ? BusStatus::gone : BusStatus::failed, step, address, error);
    };
    // One deadline for the whole wait.
    const auto deadline = Clock::now() + limit;
    if (const int error = socket_.sendAll(framing::framed(request), deadline)) {
        return failed(error);
    }
    std::optional<std::vector<std::uint8_t>> answer;
    std::uint8_t piece[framing::kMaxAnswer + framing::kLengthBytes];
    while (!(answer = answers_.next())) {
        if (answers_.broken()) {
            return failed(ECONNRESET);
        }
        const long got = socket_.receive(piece, deadline);
        if (got <= 0) {
            return failed(got == 0 ? ECONNRESET : static_cast<int>(-got));
        }
        answers_.add(std::span(piece, static_cast<std::size_t>(got)));
    }
    if (answer->size() == 1 && answer->front() == framing::kNoAnswer) {
        return failure(BusStatus::noAnswer, step, address, ENXIO);
    }
    if (answer->size() == 1 && answer->front() == framing::kTooManyClients) {
        BusResult full = failure(BusStatus::failed, step, address, EBUSY);
        full.error.cause = Cause::displayFull;
        return full;
    }
    if (answer->empty() || answer->front() != framing::kAcknowledged ||
        answer->size() != 1 + readInto.size()) {
        BusResult nonsense = failure(BusStatus::failed, step, address, EPROTO);
        nonsense.error.cause = Cause::nonsense;
        return nonsense;
    }
    std::copy(answer->begin() + 1, answer->end(), readInto.begin());
    return {};
}

}  // namespace morvane
