#include "lcdsim/core/wire_time.h"

#include <gtest/gtest.h>

#include <vector>

#include "wire/framing.h"

namespace {

namespace framing = wire::framing;
using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

TEST(WireTime, ClocksFollowTheBytesOnTheWire) {
    struct Case {
        const char* what;
        Bytes request;
        Bytes answer;
        std::uint64_t clocks;  // 9 a byte with the address byte, start and stop
    };
    const auto read3 = framing::readRequest(0x38, 3);
    const Bytes read3Request(read3.begin(), read3.end());
    const Case cases[] = {
        {"a write of one byte", {0x70, 0x08}, {framing::kAcknowledged}, 2 * 9 + 2},
        {"a write of six bytes", Bytes(7, 0x70), {framing::kAcknowledged}, 7 * 9 + 2},
        {"an empty write: the address alone", {0x70}, {framing::kAcknowledged}, 9 + 2},
        {"a read of three bytes", read3Request, {framing::kAcknowledged, 1, 2, 3}, 4 * 9 + 2},
        {"nobody acknowledges: the address byte only",
         {0x4E, 1, 2, 3},
         {framing::kNoAnswer},
         9 + 2},
        {"a read of no bytes: the address alone",
         Bytes{0x71, 0, 0},
         {framing::kAcknowledged},
         9 + 2},
        {"a combined write of one and read of two: the address twice, a repeated start",
         framing::combinedRequest(0x38, Bytes{0x10}, 2),
         {framing::kAcknowledged, 1, 2},
         5 * 9 + 3},
        {"a block read: its count byte and the two it counts",
         Bytes{0x71, 0x00, 0x80},
         {framing::kAcknowledged, 2, 1, 2},
         4 * 9 + 2},
        {"a malformed request never reaches the wire", {0x71}, {framing::kNotATransaction}, 0},
        {"nothing sent", {}, {framing::kNotATransaction}, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lcd::wireClocks(c.request, c.answer), c.clocks) << c.what;
    }
    // The longest write the framing allows.
    EXPECT_EQ(lcd::wireClocks(Bytes(1 + framing::kMaxBytes, 0x70), Bytes{framing::kAcknowledged}),
              (framing::kMaxBytes + 1) * 9 + 2);
}

TEST(BusTimeline, TransactionsTakeTheWireOneAfterAnother) {
    struct Step {
        const char* what;
        std::chrono::microseconds asked;
        std::chrono::microseconds duration;
        std::chrono::microseconds ends;
    };
    const Step steps[] = {
        {"on a free wire at once", 1000us, 200us, 1200us},
        {"asked during the first: after it", 1100us, 300us, 1500us},
        {"asked at the same time: after that", 1100us, 50us, 1550us},
        {"a malformed one keeps its turn", 1200us, 0us, 1550us},
        {"the wire free again", 5000us, 100us, 5100us},
    };
    lcd::BusTimeline timeline;
    const lcd::BusTimeline::TimePoint origin{};
    for (const Step& s : steps) {
        EXPECT_EQ(timeline.serve(origin + s.asked, s.duration) - origin, s.ends) << s.what;
    }
}

}  // namespace
