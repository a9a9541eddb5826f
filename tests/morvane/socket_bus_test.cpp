// The virtual display's socket as the library reaches it: only through the
// private directory it checked, and never waiting on a display that is stuck.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>

#include <chrono>
#include <csignal>
#include <cstdio>

#include "morvane/buses/open_bus.h"
#include "morvane/buses/socket_bus.h"
#include "morvane/messages/messages.h"
#include "temp_dir.h"
#include "virtual_bus.h"
#include "wire/framing.h"
#include "wire/socket_path.h"

namespace {

using testing_support::TempDir;
using testing_support::VirtualBus;

const std::uint8_t kByte[] = {0x08};

// A bare listener that never accepts by itself.
wire::UniqueFd listenAt(const std::string& path) {
    sockaddr_un address;
    EXPECT_EQ(wire::socketAddress(path, address), "");
    wire::UniqueFd fd{::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK, 0)};
    EXPECT_EQ(::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(::listen(fd.get(), 0), 0);
    return fd;
}

TEST(PrivateSocketDirectory, WhatIsConnectedToIsTheDirectoryChecked) {
    TempDir base;
    const std::string run = base.file("run");
    ::mkdir(run.c_str(), 0700);
    VirtualBus mine{run + "/lcd.sock"};
    const wire::PrivateDirectory dir = wire::PrivateDirectory::open(run, false);
    ASSERT_EQ(dir.problem(), "");

    // Another directory is moved in under the same name, something listening in it.
    ::rename(run.c_str(), base.file("moved").c_str());
    ::mkdir(run.c_str(), 0700);
    ::chmod(run.c_str(), 0777);
    const wire::UniqueFd theirs = listenAt(run + "/lcd.sock");

    morvane::OpenResult opened =
        morvane::SocketBus::open(run + "/lcd.sock", dir.pathOf("lcd.sock"), 0x38);
    ASSERT_TRUE(opened.bus) << morvane::messages::busFailure(opened.error);
    ASSERT_TRUE(opened.bus->write(0x38, kByte));
    mine.settle();
    EXPECT_EQ(mine.packets().size(), 1u);
    EXPECT_LT(::accept4(theirs.get(), nullptr, nullptr, SOCK_NONBLOCK), 0);  // nobody came
}

TEST(PrivateSocketDirectory, AMissingOrSharedDirectoryIsRefused) {
    TempDir base;
    struct Case {
        const char* name;
        mode_t mode;  // 0: not made
        const char* reason;
    };
    for (const Case& c : {Case{"missing", 0, "No such file or directory"},
                          Case{"shared", 0777, "not private to user"},
                          Case{"group", 0750, "not private to user"}}) {
        const std::string dir = base.file(c.name);
        if (c.mode) {
            ::mkdir(dir.c_str(), 0700);
            ::chmod(dir.c_str(), c.mode);
        }
        const morvane::OpenResult opened = morvane::openDefaultSocket(dir + "/lcd.sock", 0x38);
        EXPECT_EQ(morvane::isSocketProblem(opened.error), c.mode != 0) << c.name;
        EXPECT_FALSE(opened.bus) << c.name;
        const std::string said = morvane::messages::busFailure(opened.error);
        EXPECT_NE(said.find("refusing the display at 0x38: " + dir + ": " + c.reason),
                  std::string::npos)
            << said;
    }
}

// A display that already serves all it takes says so to the next one, unasked.
TEST(FullDisplay, ARefusalAtTheCapIsSaidAsSuch) {
    TempDir dir;
    const std::string path = dir.file("lcd.sock");
    const wire::UniqueFd listener = listenAt(path);
    morvane::OpenResult opened = morvane::SocketBus::open(path, path, 0x38);
    ASSERT_TRUE(opened.bus);
    pollfd waiting{listener.get(), POLLIN, 0};
    ASSERT_EQ(::poll(&waiting, 1, 2000), 1);
    const wire::UniqueFd refused{::accept(listener.get(), nullptr, nullptr)};
    const std::uint8_t full[] = {wire::framing::kTooManyClients};
    ASSERT_EQ(::send(refused.get(), full, sizeof full, 0), 1);
    std::uint8_t pins[1];
    EXPECT_EQ(morvane::messages::busFailure(opened.bus->read(0x38, pins).error),
              path +
                  ": cannot read from the display at 0x38: the virtual display already serves "
                  "all the programs it takes, and refused this one");
}

// A listener that never accepts and never answers: a display stopped with SIGSTOP.
class StuckDisplay : public ::testing::Test {
protected:
    void SetUp() override { listener = listenAt(path); }

    // How long opening and one write take, and what they say.
    std::pair<std::chrono::milliseconds, std::string> openAndWrite() {
        const auto start = std::chrono::steady_clock::now();
        morvane::OpenResult opened = morvane::SocketBus::open(path, path, 0x38);
        std::string said = morvane::messages::busFailure(opened.error);
        if (opened.bus) {
            said = morvane::messages::busFailure(opened.bus->write(0x38, kByte).error);
        }
        return {std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::steady_clock::now() - start),
                said};
    }

    TempDir dir;
    std::string path = dir.file("lcd.sock");
    wire::UniqueFd listener;
};

TEST_F(StuckDisplay, AnAnswerThatNeverComesEndsTheTransaction) {
    const auto [took, said] = openAndWrite();
    EXPECT_EQ(said, path +
                        ": cannot write to the display at 0x38: no answer within 2 s "
                        "(is the display stopped?)");
    EXPECT_LT(took, 3 * morvane::SocketBus::kTimeLimit);  // it ends: no hang
}

// A program with a periodic timer: every signal interrupts the wait, and none
// may make it start over.
TEST_F(StuckDisplay, PeriodicSignalsDoNotStretchTheWait) {
    struct sigaction action {};
    action.sa_handler = [](int) {};
    action.sa_flags = SA_RESTART;
    struct sigaction previous {};
    ::sigaction(SIGALRM, &action, &previous);
    const itimerval every{{0, 500'000}, {0, 500'000}};
    ::setitimer(ITIMER_REAL, &every, nullptr);
    const auto [took, said] = openAndWrite();
    const itimerval off{};
    ::setitimer(ITIMER_REAL, &off, nullptr);
    ::sigaction(SIGALRM, &previous, nullptr);
    EXPECT_NE(said.find("no answer within 2 s"), std::string::npos) << said;
    EXPECT_LT(took, 3 * morvane::SocketBus::kTimeLimit);
}

// The limit allows for the transaction's own time on the slowest wire: 8192
// bytes take 7.4 s at 10 kHz.
TEST(SocketTimeLimit, AllowsForTheWireTimeAtTenKilohertz) {
    EXPECT_EQ(morvane::SocketBus::timeLimit(1), std::chrono::milliseconds(2002));
    EXPECT_EQ(morvane::SocketBus::timeLimit(8192), std::chrono::milliseconds(2000 + 7374));
}

TEST_F(StuckDisplay, AFullQueueOfConnectionsEndsTheConnect) {
    std::vector<wire::UniqueFd> waiting;
    sockaddr_un address;
    wire::socketAddress(path, address);
    for (int i = 0; i < 4; ++i) {  // more than the queue holds
        wire::UniqueFd fd{::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK, 0)};
        ::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address);
        waiting.push_back(std::move(fd));
    }
    const auto [took, said] = openAndWrite();
    EXPECT_EQ(said, path +
                        ": cannot connect for the display at 0x38: no answer within 2 s "
                        "(is the display stopped?)");
    EXPECT_LT(took, 3 * morvane::SocketBus::kTimeLimit);
}

}  // namespace
