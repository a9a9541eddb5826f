#include "wire/bus_time.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

using namespace std::chrono_literals;

TEST(BusTime, ClocksFollowTheBytesOfEachTransaction) {
    EXPECT_EQ(wire::transactionClocks(1), 9 + 2u);  // the address byte alone
    EXPECT_EQ(wire::transactionClocks(2), 2 * 9 + 2u);
    // What a benchmark adds up: many transactions, their bytes in all.
    EXPECT_EQ(wire::busClocks(0, 0), 0u);
    EXPECT_EQ(wire::busClocks(1, 2), wire::transactionClocks(2));
    EXPECT_EQ(wire::busClocks(3, 2 + 7 + 1), (2 + 7 + 1) * 9 + 3 * 2u);
    EXPECT_EQ(wire::busClocks(3, 10),
              wire::transactionClocks(2) + wire::transactionClocks(7) + wire::transactionClocks(1));
}

TEST(BusTime, ClocksAtTheBusSpeed) {
    struct Case {
        std::uint64_t clocks;
        std::uint32_t hz;
        std::chrono::nanoseconds time;
    };
    for (const Case& c : std::initializer_list<Case>{
             {20, 100'000, 200us},
             {29, 100'000, 290us},
             {20, 400'000, 50us},
             {11, 1'000, 11ms},
             {1, 3'000'000, 334ns},  // rounded up: never shorter than the wire
             {0, 100'000, 0ns},
             {(8192 + 1) * 9 + 2, 1'000, 73'739ms},
         }) {
        EXPECT_EQ(wire::wireTime(c.clocks, c.hz), c.time) << c.clocks << " at " << c.hz;
    }
}

}  // namespace
