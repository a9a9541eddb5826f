// A TCP connection, on Linux or Windows alike: every wait has a deadline, so a
// stopped display can never freeze the program. Failures are errno values
// (ECONNREFUSED, ETIMEDOUT, ...), whatever the system's own codes.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>

namespace morvane {

class StreamSocket {
public:
    using Clock = std::chrono::steady_clock;

    // Connects to host (a name or a numeric address) and port, trying each of its
    // addresses in turn until deadline. error: 0, or why not.
    static StreamSocket connect(const std::string& host, std::uint16_t port,
                                Clock::time_point deadline, int& error);

    StreamSocket() = default;
    StreamSocket(StreamSocket&& other) noexcept;
    StreamSocket& operator=(StreamSocket&& other) noexcept;
    ~StreamSocket();
    StreamSocket(const StreamSocket&) = delete;
    StreamSocket& operator=(const StreamSocket&) = delete;

    explicit operator bool() const;

    // Every byte sent by deadline: 0, or the error (ETIMEDOUT when it came first).
    int sendAll(std::span<const std::uint8_t> bytes, Clock::time_point deadline);
    // Some bytes received by deadline: how many, 0 once the peer has closed, or
    // minus the error.
    long receive(std::span<std::uint8_t> into, Clock::time_point deadline);

    // The numeric address and port connected to.
    const std::string& peerHost() const { return peerHost_; }
    std::uint16_t peerPort() const { return peerPort_; }

private:
    std::intptr_t handle_ = -1;
    std::string peerHost_;
    std::uint16_t peerPort_ = 0;
};

}  // namespace morvane
