#include "wire/tcp_endpoint.h"

namespace wire {

namespace {

std::optional<std::uint16_t> parsePort(std::string_view text) {
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != text.npos) {
        return std::nullopt;
    }
    const unsigned long port = std::stoul(std::string(text));
    if (port == 0 || port > 65535) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(port);
}

}  // namespace

std::string TcpEndpoint::text() const {
    const bool v6 = host.find(':') != std::string::npos;
    return std::string(kTcpPrefix) + (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

bool isTcpDevice(std::string_view text) {
    return text.substr(0, kTcpPrefix.size()) == kTcpPrefix;
}

ParsedEndpoint parseTcpEndpoint(std::string_view text) {
    const std::string whole(text);
    if (!isTcpDevice(text)) {
        return {std::nullopt, whole + ": not tcp:HOST:PORT nor tcp:PORT"};
    }
    text.remove_prefix(kTcpPrefix.size());
    std::string host = kLoopback;
    std::string_view port = text;
    if (!text.empty() && text.front() == '[') {
        const auto close = text.find("]:");
        if (close == text.npos || close == 1) {
            return {std::nullopt, whole + ": an IPv6 address is written [ADDRESS]:PORT"};
        }
        host = std::string(text.substr(1, close - 1));
        port = text.substr(close + 2);
    } else if (const auto colon = text.rfind(':'); colon != text.npos) {
        host = std::string(text.substr(0, colon));
        port = text.substr(colon + 1);
        if (host.empty() || host.find(':') != std::string::npos) {
            return {std::nullopt, whole + ": not tcp:HOST:PORT nor tcp:PORT"};
        }
    }
    const std::optional<std::uint16_t> number = parsePort(port);
    if (!number) {
        return {std::nullopt, whole + ": the port is not a number from 1 to 65535"};
    }
    return {TcpEndpoint{std::move(host), *number}, {}};
}

TcpEndpoint defaultTcpEndpoint() {
    return {kLoopback, kDefaultTcpPort};
}

bool isLoopbackAddress(std::string_view host) {
    return host.substr(0, 4) == "127." || host == "::1" || host.substr(0, 11) == "::ffff:127.";
}

std::string tcpLockLinkName(const std::string& numericHost, std::uint16_t port) {
    return "morvane-tcp-" + numericHost + "-" + std::to_string(port) + ".lock";
}

}  // namespace wire
