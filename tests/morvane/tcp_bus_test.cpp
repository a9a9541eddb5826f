// The virtual display over TCP as the library reaches it: the same transactions
// as on the socket, the same answers, and never waiting on a peer that is stuck.
#include "morvane/buses/tcp_bus.h"

#include <gtest/gtest.h>

#include <chrono>

#include "lcdsim/core/tcp_listener.h"
#include "morvane/buses/open_bus.h"
#include "morvane/display/display.h"
#include "morvane/messages/messages.h"
#include "temp_dir.h"
#include "virtual_bus.h"
#include "wire/unique_fd.h"

namespace {

using morvane::BusStatus;
using testing_support::TempDir;
using testing_support::VirtualBus;

const std::uint8_t kByte[] = {0x08};

TEST(TcpBus, WritesAndReadsAsOnTheSocket) {
    TempDir dir;
    VirtualBus bus{dir.file("lcd.sock"), 0x38, {}, true};
    morvane::OpenResult opened = morvane::openDevice(bus.tcpDevice(), 0x38);
    ASSERT_TRUE(opened.bus) << morvane::messages::busFailure(opened.error);
    EXPECT_EQ(opened.bus->device(), bus.tcpDevice());
    const std::uint8_t port[] = {0xA5};
    ASSERT_TRUE(opened.bus->write(0x38, port));
    std::uint8_t pins[2] = {};
    ASSERT_TRUE(opened.bus->read(0x38, pins));
    EXPECT_EQ(pins[0], 0xA5);
    EXPECT_EQ(opened.bus->write(0x50, kByte).status, BusStatus::noAnswer);
    // The longest transaction goes whole.
    const std::vector<std::uint8_t> longest(morvane::Bus::kMaxTransaction, 0x08);
    EXPECT_TRUE(opened.bus->write(0x38, longest));
    bus.settle();
    EXPECT_EQ(bus.packets().back().bytes.size(), morvane::Bus::kMaxTransaction);
}

// The display's transactions for the five operations, the search included,
// are the same bytes whichever way it is reached.
TEST(TcpBus, TheFiveOperationsAreTheSameTransactionsAsOnTheSocket) {
    const auto transactions = [](bool overTcp) {
        TempDir dir;
        VirtualBus bus{dir.file("lcd.sock"), 0x38, {}, true};
        morvane::Display display;
        morvane::Settings settings;
        settings.device = overTcp ? bus.tcpDevice() : bus.path();
        settings.address = 0x38;
        display.init(settings);
        display.clear();
        display.moveTo(0x40);
        display.print("Entrez le texte");
        display.cursor(true);
        bus.settle();
        std::vector<std::vector<std::uint8_t>> seen;
        for (const testing_support::Packet& packet : bus.packets()) {
            std::vector<std::uint8_t> bytes = packet.bytes;
            bytes.insert(bytes.begin(),
                         {packet.address, packet.read, static_cast<std::uint8_t>(packet.count)});
            seen.push_back(bytes);
        }
        return seen;
    };
    const auto onSocket = transactions(false);
    EXPECT_GT(onSocket.size(), 10u);
    EXPECT_EQ(transactions(true), onSocket);
}

TEST(TcpBus, SaysWhyItCannotConnect) {
    const lcd::TcpListening taken = lcd::listenOnTcp({"127.0.0.1", 0});
    const std::uint16_t port = taken.port;
    ::close(taken.fd);  // nothing listens there now
    const std::string device = "tcp:127.0.0.1:" + std::to_string(port);
    const morvane::OpenResult refused = morvane::openDevice(device, 0x38);
    ASSERT_FALSE(refused.bus);
    EXPECT_EQ(morvane::messages::busFailure(refused.error),
              device + ": cannot connect for the display at 0x38: Connection refused");
    const morvane::OpenResult wrong = morvane::openDevice("tcp:99999", 0x38);
    ASSERT_FALSE(wrong.bus);
    EXPECT_EQ(morvane::messages::busFailure(wrong.error),
              "tcp:99999: cannot connect for the display at 0x38: tcp:99999: the port is not a "
              "number from 1 to 65535");
}

// A peer that takes the connection and never answers: the write gives up after
// the time limit and the transaction's own time on the slowest wire.
TEST(TcpBus, GivesUpOnAPeerThatNeverAnswers) {
    const lcd::TcpListening silent = lcd::listenOnTcp({"127.0.0.1", 0});
    const wire::UniqueFd owned{silent.fd};
    const std::string device = "tcp:127.0.0.1:" + std::to_string(silent.port);
    morvane::OpenResult opened = morvane::openDevice(device, 0x38);
    ASSERT_TRUE(opened.bus);  // the system takes it into the listener's queue
    const auto began = std::chrono::steady_clock::now();
    const morvane::BusResult result = opened.bus->write(0x38, kByte);
    const auto took = std::chrono::steady_clock::now() - began;
    EXPECT_EQ(result.status, BusStatus::failed);
    EXPECT_EQ(morvane::messages::busFailure(result.error),
              device +
                  ": cannot write to the display at 0x38: no answer within 2 s (is the "
                  "display stopped?)");
    EXPECT_GE(took, morvane::TcpBus::kTimeLimit);
    EXPECT_LT(took, morvane::TcpBus::timeLimit(1) + std::chrono::seconds(1));
}

// A display that closes its end is gone: it may be back already, reached anew.
TEST(TcpBus, ADisplayThatHangsUpIsGone) {
    TempDir dir;
    VirtualBus bus{dir.file("lcd.sock"), 0x38, {}, true};
    morvane::OpenResult opened = morvane::openDevice(bus.tcpDevice(), 0x38);
    ASSERT_TRUE(opened.bus);
    ASSERT_TRUE(opened.bus->write(0x38, kByte));
    bus.closeClients();
    EXPECT_EQ(opened.bus->write(0x38, kByte).status, BusStatus::gone);
}

}  // namespace
