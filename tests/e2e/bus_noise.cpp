// Sends the virtual display what no driver would: an empty packet, a bare
// address, 64 KiB of garbage, and a flood of random packets.
//   bus_noise SOCKET [FLOOD_PACKETS]
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 2) {
        return 2;
    }
    const int flood = argc > 2 ? std::atoi(argv[2]) : 20000;
    sockaddr_un peer{};
    peer.sun_family = AF_UNIX;
    std::strncpy(peer.sun_path, argv[1], sizeof peer.sun_path - 1);
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
    int buffer = 1 << 20;
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&peer), sizeof peer) < 0) {
        std::perror("bus_noise: connect");
        return 1;
    }
    std::mt19937 random(42);
    const auto send = [&](std::vector<unsigned char> packet) {
        if (::send(fd, packet.data(), packet.size(), MSG_NOSIGNAL) < 0) {
            std::perror("bus_noise: send");
            std::exit(1);
        }
    };
    send({});
    send({0x38});
    std::vector<unsigned char> garbage(64 * 1024);
    for (auto& byte : garbage) {
        byte = static_cast<unsigned char>(random());
    }
    send(garbage);
    for (int i = 0; i < flood; ++i) {
        std::vector<unsigned char> packet(1 + random() % 64);
        for (auto& byte : packet) {
            byte = static_cast<unsigned char>(random());
        }
        if (i % 2 == 0) {
            packet[0] = 0x38;  // half of them for the display itself
        }
        send(packet);
    }
    ::close(fd);
    return 0;
}
