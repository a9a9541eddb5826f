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

TEST(WireTime, ClocksAtTheBusSpeed) {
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
        EXPECT_EQ(lcd::wireTime(c.clocks, c.hz), c.time) << c.clocks << " at " << c.hz;
    }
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

using Micros = std::chrono::microseconds;

struct Asked {
    int client;
    Micros asked;
    Micros duration;
};
struct Ends {
    int client;
    Micros ends;
    bool operator==(const Ends&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Ends& e) {
    return out << "client " << e.client << " ends at " << e.ends.count() << "us";
}

const lcd::WireQueue::TimePoint kOrigin{};

// What is left on the wire, in order, with when each ends.
std::vector<Ends> endsOf(lcd::WireQueue& queue) {
    std::vector<Ends> ends;
    for (const auto& t : queue.takeEnded(lcd::WireQueue::TimePoint::max())) {
        ends.push_back({t.client, std::chrono::duration_cast<Micros>(t.ends - kOrigin)});
    }
    return ends;
}

TEST(WireQueue, AClientThatGoesGivesBackItsWireTime) {
    // Client 1 holds the wire 0-100us; 2 asked at 10 for 50us; 3 at 20 for 30us.
    const std::vector<Asked> three{{1, 0us, 100us}, {2, 10us, 50us}, {3, 20us, 30us}};
    struct Case {
        const char* what;
        std::vector<Asked> asked;
        int goes;
        Micros at;
        std::vector<Ends> left;
    };
    const Case cases[] = {
        {"nobody goes: one after another", three, 9, 40us, {{1, 100us}, {2, 150us}, {3, 180us}}},
        {"the one under way is cut short: the next starts at once",
         three,
         1,
         40us,
         {{2, 90us}, {3, 120us}}},
        {"one waiting goes: those after it move up, the one under way keeps its end",
         three,
         2,
         40us,
         {{1, 100us}, {3, 130us}}},
        {"the last goes: the others keep their ends", three, 3, 40us, {{1, 100us}, {2, 150us}}},
        {"every transaction of a client goes, its later ones too",
         {{1, 0us, 100us}, {2, 10us, 50us}, {1, 20us, 30us}, {3, 30us, 10us}},
         1,
         40us,
         {{2, 90us}, {3, 100us}}},
        {"one that ended but was not yet answered: the next keeps its start",
         three,
         1,
         120us,
         {{2, 150us}, {3, 180us}}},
        {"the only one goes: nothing is left", {{1, 0us, 100us}}, 1, 40us, {}},
    };
    for (const Case& c : cases) {
        lcd::WireQueue queue;
        for (const Asked& a : c.asked) {
            queue.add(a.client, {}, kOrigin + a.asked, a.duration);
        }
        queue.drop(c.goes, kOrigin + c.at);
        EXPECT_EQ(endsOf(queue), c.left) << c.what;
    }
}

TEST(WireQueue, AWireLeftByTheOneUnderWayIsFreeAtOnce) {
    lcd::WireQueue queue;
    queue.add(1, {}, kOrigin, 7'400'000us);  // 8 KiB at 10 kHz
    queue.drop(1, kOrigin + 10us);
    EXPECT_FALSE(queue.nextEnd());
    EXPECT_EQ(queue.add(2, {}, kOrigin + 20us, 100us) - kOrigin, 120us);
}

TEST(WireQueue, EndedTransactionsComeOffInOrderWithTheirAnswers) {
    lcd::WireQueue queue;
    queue.add(1, {0x00}, kOrigin, 100us);
    queue.add(2, {0x01}, kOrigin, 100us);
    queue.add(1, {0x00, 0xAB}, kOrigin, 100us);
    EXPECT_TRUE(queue.takeEnded(kOrigin + 99us).empty());
    const auto ended = queue.takeEnded(kOrigin + 200us);
    ASSERT_EQ(ended.size(), 2u);
    EXPECT_EQ(ended[0].answer, Bytes{0x00});
    EXPECT_EQ(ended[1].answer, Bytes{0x01});
    EXPECT_EQ(queue.nextEnd(), kOrigin + 300us);
}

}  // namespace
