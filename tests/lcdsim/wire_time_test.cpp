#include "lcdsim/core/wire_time.h"

#include <gtest/gtest.h>

#include <optional>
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
        {"the longest write the framing allows",
         Bytes(1 + framing::kMaxBytes, 0x70),
         {framing::kAcknowledged},
         (framing::kMaxBytes + 1) * 9 + 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lcd::wireClocks(c.request, c.answer), c.clocks) << c.what;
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

// Client 1 holds the wire 0-100us; 2 asked at 10 for 50us; 3 at 20 for 30us.
const std::vector<Asked> kThree{{1, 0us, 100us}, {2, 10us, 50us}, {3, 20us, 30us}};

struct Leaving {
    const char* name;
    std::vector<Asked> asked;
    int goes;
    Micros at;
    std::vector<Ends> left;
    std::optional<Asked> next = {};  // asked after the one that goes
    Micros nextEnds = {};
};

void PrintTo(const Leaving& c, std::ostream* os) {
    *os << c.name;
}

class WireQueueLeft : public ::testing::TestWithParam<Leaving> {};

TEST_P(WireQueueLeft, AClientThatGoesGivesBackItsWireTime) {
    const Leaving& c = GetParam();
    lcd::WireQueue queue;
    for (const Asked& a : c.asked) {
        queue.add(a.client, {}, kOrigin + a.asked, a.duration);
    }
    queue.drop(c.goes, kOrigin + c.at);
    EXPECT_EQ(queue.nextEnd().has_value(), !c.left.empty());
    if (c.next) {
        EXPECT_EQ(
            queue.add(c.next->client, {}, kOrigin + c.next->asked, c.next->duration) - kOrigin,
            c.nextEnds);
        return;
    }
    EXPECT_EQ(endsOf(queue), c.left);
}

INSTANTIATE_TEST_SUITE_P(
    Table, WireQueueLeft,
    ::testing::Values(
        Leaving{"NobodyGoesOneAfterAnother", kThree, 9, 40us, {{1, 100us}, {2, 150us}, {3, 180us}}},
        // The next starts at once.
        Leaving{"TheOneUnderWayIsCutShort", kThree, 1, 40us, {{2, 90us}, {3, 120us}}},
        // Those after it move up, the one under way keeps its end.
        Leaving{"OneWaitingGoes", kThree, 2, 40us, {{1, 100us}, {3, 130us}}},
        Leaving{"TheLastGoesTheOthersKeepTheirEnds", kThree, 3, 40us, {{1, 100us}, {2, 150us}}},
        // Its later ones too.
        Leaving{"EveryTransactionOfAClientGoes",
                {{1, 0us, 100us}, {2, 10us, 50us}, {1, 20us, 30us}, {3, 30us, 10us}},
                1,
                40us,
                {{2, 90us}, {3, 100us}}},
        // The next keeps its start.
        Leaving{"OneThatEndedButWasNotYetAnswered", kThree, 1, 120us, {{2, 150us}, {3, 180us}}},
        Leaving{"TheOnlyOneGoesNothingIsLeft", {{1, 0us, 100us}}, 1, 40us, {}},
        // 8 KiB at 10 kHz: the wire it leaves is free at once.
        Leaving{"TheOneUnderWayLeavesTheWireFree",
                {{1, 0us, 7'400'000us}},
                1,
                10us,
                {},
                Asked{2, 20us, 100us},
                120us}),
    [](const ::testing::TestParamInfo<Leaving>& info) { return info.param.name; });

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
