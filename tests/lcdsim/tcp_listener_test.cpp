#include "lcdsim/core/tcp_listener.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "temp_dir.h"
#include "wire/unique_fd.h"

namespace {

using wire::UniqueFd;

// A loopback connection to the listener, and the server's end of it.
struct Connected {
    UniqueFd client;
    UniqueFd server;
};

Connected connectTo(const lcd::TcpListening& listening) {
    Connected c;
    c.client = UniqueFd{::socket(AF_INET, SOCK_STREAM, 0)};
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(listening.port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(c.client.get(), reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    for (int tries = 0; tries < 1000 && !c.server; ++tries) {
        c.server = UniqueFd{::accept(listening.fd, nullptr, nullptr)};
        if (!c.server) {
            ::usleep(1000);
        }
    }
    return c;
}

TEST(TcpListener, ListensOnLoopbackForTcpPort) {
    const lcd::TcpListening listening = lcd::listenOnTcp({"127.0.0.1", 0});
    const UniqueFd owned{listening.fd};
    ASSERT_GE(listening.fd, 0) << listening.error;
    EXPECT_TRUE(listening.loopback);
    EXPECT_EQ(listening.address, "127.0.0.1");
    EXPECT_NE(listening.port, 0);
}

TEST(TcpListener, AnAddressNamedIsNoLoopback) {
    const lcd::TcpListening listening = lcd::listenOnTcp({"0.0.0.0", 0});
    const UniqueFd owned{listening.fd};
    ASSERT_GE(listening.fd, 0) << listening.error;
    EXPECT_FALSE(listening.loopback);
}

TEST(TcpListener, SaysWhyItCannotListen) {
    const lcd::TcpListening first = lcd::listenOnTcp({"127.0.0.1", 0});
    const UniqueFd owned{first.fd};
    const lcd::TcpListening second = lcd::listenOnTcp({"127.0.0.1", first.port});
    EXPECT_EQ(second.fd, -1);
    EXPECT_EQ(second.error,
              "tcp:127.0.0.1:" + std::to_string(first.port) + ": Address already in use");
    EXPECT_EQ(lcd::listenOnTcp({"no.such.host.invalid", 7840}).fd, -1);
}

// The kernel's table names the client's end's owner: this test's own user.
TEST(TcpListener, TellsThePeersUserFromTheKernelsTable) {
    const lcd::TcpListening listening = lcd::listenOnTcp({"127.0.0.1", 0});
    const UniqueFd owned{listening.fd};
    const Connected c = connectTo(listening);
    ASSERT_TRUE(c.server);
    EXPECT_EQ(lcd::peerUser(c.server.get()), ::geteuid());
}

// The same connection in a table of one's own making: the client's line is the
// one read, not the server's, and where there is none the peer is nobody known.
TEST(TcpListener, ReadsTheClientsLineOfTheTable) {
    const lcd::TcpListening listening = lcd::listenOnTcp({"127.0.0.1", 0});
    const UniqueFd owned{listening.fd};
    const Connected c = connectTo(listening);
    ASSERT_TRUE(c.server);
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    ::getpeername(c.server.get(), reinterpret_cast<sockaddr*>(&peer), &length);
    char client[32], server[32];
    std::snprintf(client, sizeof client, "%08X:%04X", peer.sin_addr.s_addr, ntohs(peer.sin_port));
    std::snprintf(server, sizeof server, "%08X:%04X", htonl(INADDR_LOOPBACK), listening.port);
    const testing_support::TempDir proc;
    std::filesystem::create_directory(proc.path() / "net");
    const auto table = [&](const std::string& lines) {
        std::ofstream(proc.file("net/tcp"))
            << "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   "
               "uid  timeout inode\n"
            << lines;
    };
    table("   0: " + std::string(server) + " " + client +
          " 01 00000000:00000000 00:00000000 00000000  4242        0 1 1 0\n"
          "   1: " +
          client + " " + server +
          " 01 00000000:00000000 00:00000000 00000000  1234        0 2 1 0\n");
    EXPECT_EQ(lcd::peerUser(c.server.get(), proc.path().string()), 1234u);
    table("   0: " + std::string(server) + " " + client +
          " 01 00000000:00000000 00:00000000 00000000  4242        0 1 1 0\n");
    EXPECT_EQ(lcd::peerUser(c.server.get(), proc.path().string()), std::nullopt);
}

}  // namespace
