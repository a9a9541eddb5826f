// Bus::send: a stream longer than one transaction may carry is split at the
// limit, each part led by the register's address where there is one.
#include "morvane/buses/bus.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class RecordingBus final : public morvane::Bus {
public:
    RecordingBus() : Bus("recording") {}
    morvane::BusResult write(std::uint8_t, std::span<const std::uint8_t> bytes) override {
        writes.emplace_back(bytes.begin(), bytes.end());
        return {};
    }
    morvane::BusResult read(std::uint8_t, std::span<std::uint8_t>) override { return {}; }

    std::vector<std::vector<std::uint8_t>> writes;
};

TEST(Send, SplitsOnlyWhereATransactionWouldPassTheLimit) {
    constexpr std::size_t kLimit = morvane::Bus::kMaxTransaction;
    struct Case {
        std::size_t bytes;
        std::optional<std::uint8_t> lead;
        std::vector<std::size_t> sizes;
    };
    for (const Case& c :
         {Case{12001, std::nullopt, {kLimit, 12001 - kLimit}}, Case{kLimit, std::nullopt, {kLimit}},
          Case{kLimit, 0x0A, {kLimit, 2}}, Case{1, 0x0A, {2}}}) {
        RecordingBus bus;
        std::vector<std::uint8_t> stream(c.bytes);
        for (std::size_t i = 0; i < stream.size(); ++i) {
            stream[i] = static_cast<std::uint8_t>(i);
        }
        ASSERT_TRUE(bus.send(0x27, stream, c.lead));
        std::vector<std::size_t> sizes;
        std::vector<std::uint8_t> carried;
        for (const auto& w : bus.writes) {
            sizes.push_back(w.size());
            if (c.lead) {
                EXPECT_EQ(w.front(), *c.lead);
            }
            carried.insert(carried.end(), w.begin() + (c.lead ? 1 : 0), w.end());
        }
        EXPECT_EQ(sizes, c.sizes) << c.bytes;
        EXPECT_EQ(carried, stream) << c.bytes;
    }
}

}  // namespace
