#include "lcdsim/core/hang_ups.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <vector>

namespace {

// A connection as lcdsim holds it, and the client's end of it.
struct Connection {
    Connection() {
        int ends[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends), 0);
        ours = wire::UniqueFd{ends[0]};
        client = wire::UniqueFd{ends[1]};
    }
    wire::UniqueFd ours;
    wire::UniqueFd client;
};

TEST(HangUps, TellsAClientThatClosedOnceAndNotOneThatSends) {
    Connection waiting, going;
    lcd::HangUps hangUps;
    hangUps.watch(waiting.ours.get());
    hangUps.watch(going.ours.get());
    const unsigned char request[] = {0x70, 0x08};
    ASSERT_EQ(::send(waiting.client.get(), request, sizeof request, 0), 2);  // its next, unread
    EXPECT_EQ(hangUps.gone(), std::vector<int>{});
    going.client = wire::UniqueFd{};
    EXPECT_EQ(hangUps.gone(), std::vector<int>{going.ours.get()});
    EXPECT_EQ(hangUps.gone(), std::vector<int>{}) << "said once";
}

TEST(HangUps, AConnectionForgottenIsNotTold) {
    Connection answered;
    lcd::HangUps hangUps;
    hangUps.watch(answered.ours.get());
    hangUps.forget(answered.ours.get());  // its answer went: its socket is read again
    answered.client = wire::UniqueFd{};
    EXPECT_EQ(hangUps.gone(), std::vector<int>{});
}

TEST(HangUps, AClientThatOnlyStopsSendingStillWaitsForItsAnswer) {
    Connection halfClosed;
    lcd::HangUps hangUps;
    hangUps.watch(halfClosed.ours.get());
    ::shutdown(halfClosed.client.get(), SHUT_WR);  // as socat does at the end of its input
    EXPECT_EQ(hangUps.gone(), std::vector<int>{});
    halfClosed.client = wire::UniqueFd{};
    EXPECT_EQ(hangUps.gone(), std::vector<int>{halfClosed.ours.get()});
}

}  // namespace
