// The virtual display over TCP (MORVANE_DEVICE=tcp:HOST:PORT, and a Windows
// program's default): the socket's packets, each framed by its length
// (wire/stream_framing.h), one transaction answered at a time, each wait within
// the socket's own time limits.
#pragma once

#include <chrono>
#include <string>

#include "morvane/buses/bus.h"
#include "morvane/buses/stream_socket.h"
#include "morvane/buses/tcp_locks.h"
#include "wire/stream_framing.h"
#include "wire/tcp_endpoint.h"

namespace morvane {

class TcpBus final : public Bus {
public:
    // As on the socket: how long the other end may keep silent, over the
    // transaction's own time on the slowest wire the display may be paced at.
    static constexpr std::chrono::milliseconds kTimeLimit{2000};
    static std::chrono::milliseconds timeLimit(std::size_t bytes);

    // device: tcp:HOST:PORT, as named; address names the display in a failure.
    static OpenResult open(const std::string& device, std::uint8_t address);

    BusResult write(std::uint8_t address, std::span<const std::uint8_t> bytes) override;
    BusResult read(std::uint8_t address, std::span<std::uint8_t> into) override;
    LockHandle lockFile(std::uint8_t address) override { return locks_.forAddress(address); }

private:
    TcpBus(std::string device, StreamSocket socket)
        : Bus(std::move(device)),
          socket_(std::move(socket)),
          locks_(socket_.peerHost(), socket_.peerPort()) {}
    BusResult transact(std::uint8_t address, Step step, std::span<const std::uint8_t> request,
                       std::span<std::uint8_t> readInto, std::chrono::milliseconds limit);

    StreamSocket socket_;
    TcpLocks locks_;
    wire::framing::StreamReader answers_{wire::framing::kMaxAnswer};
};

}  // namespace morvane
