// Clients of the virtual display that no driver would be:
//   bus_noise SOCKET flood N        an empty packet, a bare address byte, 64 KiB of
//                                   garbage, then N random packets; returns once
//                                   every one of them is answered
//   bus_noise SOCKET idle N SECONDS N connections that send nothing, held SECONDS;
//                                   prints how many the display hung up on
//   bus_noise SOCKET talk HEX...    each packet given in hex (70ab: a write of 0xab
//                                   to 0x38), one at a time; prints each answer in hex
// SOCKET may be tcp:HOST:PORT: the same packets, each framed by its length. The
// flood's garbage is then one longest request, since a stream's packet has a length.
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "wire/framing.h"
#include "wire/stream_framing.h"
#include "wire/tcp_endpoint.h"

namespace {

bool overTcp = false;  // the connections are TCP's, the packets framed

int connectOverTcp(const char* text) {
    const wire::ParsedEndpoint parsed = wire::parseTcpEndpoint(text);
    addrinfo* found = nullptr;
    if (!parsed.endpoint ||
        ::getaddrinfo(parsed.endpoint->host.c_str(), std::to_string(parsed.endpoint->port).c_str(),
                      nullptr, &found) != 0) {
        std::fprintf(stderr, "bus_noise: %s: no such endpoint\n", text);
        std::exit(1);
    }
    const int fd = ::socket(found->ai_family, SOCK_STREAM, 0);
    if (::connect(fd, found->ai_addr, found->ai_addrlen) < 0) {
        std::perror("bus_noise: connect");
        std::exit(1);
    }
    ::freeaddrinfo(found);
    return fd;
}

int connectTo(const char* path) {
    if (wire::isTcpDevice(path)) {
        overTcp = true;
        return connectOverTcp(path);
    }
    sockaddr_un peer{};
    peer.sun_family = AF_UNIX;
    std::strncpy(peer.sun_path, path, sizeof peer.sun_path - 1);
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&peer), sizeof peer) < 0) {
        std::perror("bus_noise: connect");
        std::exit(1);
    }
    return fd;
}

ssize_t sendPacket(int fd, const std::vector<unsigned char>& packet) {
    if (!overTcp) {
        return ::send(fd, packet.data(), packet.size(), MSG_NOSIGNAL);
    }
    const std::vector<std::uint8_t> framed = wire::framing::framed(packet);
    return ::send(fd, framed.data(), framed.size(), MSG_NOSIGNAL);
}

// One answer: a packet, or on TCP one framed packet; its size, or 0 or less.
ssize_t receivePacket(int fd, unsigned char* into, std::size_t size) {
    if (!overTcp) {
        return ::recv(fd, into, size, 0);
    }
    unsigned char length[2];
    if (::recv(fd, length, sizeof length, MSG_WAITALL) != 2) {
        return -1;
    }
    const std::size_t count = length[0] | length[1] << 8;
    if (count == 0 || count > size) {
        return -1;
    }
    return ::recv(fd, into, count, MSG_WAITALL);
}

// Keeps a few requests outstanding, and waits for the last answer: once it is in,
// the display has taken everything this client sent.
int flood(const char* path, int packets) {
    const int fd = connectTo(path);
    constexpr int kOutstanding = 8;
    int waiting = 0;
    const auto awaitAnswer = [&] {
        unsigned char answer[9000];
        if (receivePacket(fd, answer, sizeof answer) <= 0) {
            std::perror("bus_noise: no answer");
            std::exit(1);
        }
        --waiting;
    };
    const auto send = [&](const std::vector<unsigned char>& packet) {
        if (waiting == kOutstanding) {
            awaitAnswer();
        }
        if (sendPacket(fd, packet) < 0) {
            std::perror("bus_noise: send");
            std::exit(1);
        }
        ++waiting;
    };
    std::mt19937 random(42);
    send({});
    send({0x38 << 1});
    std::vector<unsigned char> garbage(overTcp ? wire::framing::kMaxRequest : 64 * 1024);
    for (auto& byte : garbage) {
        byte = static_cast<unsigned char>(random());
    }
    send(garbage);
    for (int i = 0; i < packets; ++i) {
        std::vector<unsigned char> packet(1 + random() % 64);
        for (auto& byte : packet) {
            byte = static_cast<unsigned char>(random());
        }
        if (i % 2 == 0) {
            packet[0] =
                static_cast<unsigned char>(0x38 << 1 | (packet[0] & 1));  // the display's own
        }
        send(packet);
    }
    while (waiting > 0) {
        awaitAnswer();
    }
    ::close(fd);
    return 0;
}

int idle(const char* path, int connections, int seconds) {
    std::vector<pollfd> fds;
    for (int i = 0; i < connections; ++i) {
        fds.push_back({connectTo(path), POLLRDHUP, 0});
    }
    ::sleep(static_cast<unsigned>(seconds));
    ::poll(fds.data(), fds.size(), 0);
    int hungUp = 0;
    for (const pollfd& fd : fds) {
        hungUp += (fd.revents & (POLLHUP | POLLRDHUP)) != 0;
        ::close(fd.fd);
    }
    std::printf("%d\n", hungUp);
    return 0;
}

std::vector<unsigned char> fromHex(const std::string& text) {
    std::vector<unsigned char> bytes;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        bytes.push_back(static_cast<unsigned char>(std::stoi(text.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

int talk(const char* path, char** packets, int count) {
    const int fd = connectTo(path);
    for (int i = 0; i < count; ++i) {
        const std::vector<unsigned char> packet = fromHex(packets[i]);
        unsigned char answer[9000];
        ssize_t size = -1;
        if (sendPacket(fd, packet) >= 0) {
            size = receivePacket(fd, answer, sizeof answer);
        }
        if (size <= 0) {
            std::perror("bus_noise: no answer");
            return 1;
        }
        for (ssize_t j = 0; j < size; ++j) {
            std::printf("%02x", answer[j]);
        }
        std::printf("\n");
    }
    ::close(fd);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 2 ? argv[2] : "";
    if (mode == "flood" && argc == 4) {
        return flood(argv[1], std::atoi(argv[3]));
    }
    if (mode == "idle" && argc == 5) {
        return idle(argv[1], std::atoi(argv[3]), std::atoi(argv[4]));
    }
    if (mode == "talk" && argc > 3) {
        return talk(argv[1], argv + 3, argc - 3);
    }
    std::fprintf(stderr, "usage: bus_noise SOCKET flood N | idle N SECONDS | talk HEX...\n");
    return 2;
}
