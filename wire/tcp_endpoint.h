// The virtual display over TCP, as both ends name it: tcp:HOST:PORT, or tcp:PORT
// for the loopback address. Windows programs reach lcdsim this way (Wine has no
// Unix sockets), and so may any program given MORVANE_DEVICE=tcp:...
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace wire {

inline constexpr std::string_view kTcpPrefix = "tcp:";
// Where a Windows program looks for the virtual display when MORVANE_DEVICE is unset.
inline constexpr std::uint16_t kDefaultTcpPort = 7840;
inline constexpr const char* kLoopback = "127.0.0.1";

struct TcpEndpoint {
    std::string host;  // as given, or kLoopback; an IPv6 address without its brackets
    std::uint16_t port = 0;
    // "tcp:HOST:PORT", brackets around an IPv6 address
    std::string text() const;
};

struct ParsedEndpoint {
    std::optional<TcpEndpoint> endpoint;
    std::string problem;  // why the text names no endpoint, as a phrase
};

// Whether text is meant as a TCP endpoint (it starts with tcp:).
bool isTcpDevice(std::string_view text);
// tcp:PORT, tcp:HOST:PORT, tcp:[IPV6]:PORT; PORT 1-65535.
ParsedEndpoint parseTcpEndpoint(std::string_view text);

// The default endpoint of a Windows program: tcp:127.0.0.1:kDefaultTcpPort.
TcpEndpoint defaultTcpEndpoint();

// A numeric address of the machine itself: 127.0.0.0/8, ::1, or ::ffff:127.x.
bool isLoopbackAddress(std::string_view numericHost);

// On Linux, programs reaching lcdsim over TCP take turns on the socket's own lock
// file: lcdsim leaves a symbolic link to it, under this name, in the directory of
// the user's default socket. numericHost and port: the address lcdsim listens on.
std::string tcpLockLinkName(const std::string& numericHost, std::uint16_t port);

}  // namespace wire
