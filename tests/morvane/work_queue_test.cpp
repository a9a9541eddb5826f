// The queue between the five calls and the library's thread: what a later call
// drops, what cuts a print in progress, the bound on waiting text, the close.
#include "morvane/api/work_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <sstream>
#include <thread>

#include "eventually.h"
#include "morvane/display/shadow.h"

namespace {

using morvane::Work;
using morvane::WorkQueue;
using testing_support::eventually;

// "init cls pos:64 print:abc cursor:1", one call each.
std::vector<Work> calls(const std::string& text) {
    std::vector<Work> works;
    std::istringstream words(text);
    for (std::string word; words >> word;) {
        const auto colon = word.find(':');
        const std::string name = word.substr(0, colon);
        const std::string argument = colon == std::string::npos ? "" : word.substr(colon + 1);
        if (name == "init") {
            works.push_back(Work::init({}));
        } else if (name == "cls") {
            works.push_back(Work::clear());
        } else if (name == "pos") {
            works.push_back(Work::move(static_cast<std::uint8_t>(std::stoi(argument))));
        } else if (name == "print") {
            works.push_back(Work::print(argument));
        } else {
            works.push_back(Work::cursor(argument == "1"));
        }
    }
    return works;
}

std::string named(const Work& w) {
    switch (w.kind) {
        case Work::Kind::init:
            return "init";
        case Work::Kind::clear:
            return "cls";
        case Work::Kind::move:
            return "pos:" + std::to_string(w.address);
        case Work::Kind::print:
            return "print:" + w.text;
        case Work::Kind::cursor:
            return std::string("cursor:") + (w.on ? "1" : "0");
    }
    return "?";
}

// Everything queued, taken in order as the library's thread would.
std::string takeAll(WorkQueue& queue) {
    std::string taken;
    while (std::optional<Work> work = queue.take(WorkQueue::Clock::now())) {
        if (!taken.empty()) {
            taken += ' ';
        }
        taken += named(*work);
        queue.finished();
    }
    return taken;
}

struct Coalescing {
    const char* queued;
    const char* carriedOut;
};

class WorkDropped : public ::testing::TestWithParam<Coalescing> {};

TEST_P(WorkDropped, ByTheCallsThatMakeItUseless) {
    WorkQueue queue;
    for (Work& work : calls(GetParam().queued)) {
        ASSERT_TRUE(queue.put(std::move(work)));
    }
    EXPECT_EQ(takeAll(queue), GetParam().carriedOut);
}

INSTANTIATE_TEST_SUITE_P(
    Table, WorkDropped,
    ::testing::Values(
        // Cls wipes what queued prints, moves and clears would have shown.
        Coalescing{"print:a pos:64 print:b cls", "cls"}, Coalescing{"cls pos:3 cls", "cls"},
        // ... but the last cursor switch is kept.
        Coalescing{"cursor:1 print:a cursor:0 cls", "cursor:0 cls"},
        // Init supersedes everything queued before it.
        Coalescing{"print:a cursor:1 pos:5 cls init", "init"},
        Coalescing{"init print:a init", "init"},
        // What comes after an init is all that Cls wipes.
        Coalescing{"init print:a pos:64 cls", "init cls"},
        Coalescing{"init cursor:1 print:a cls print:b", "init cursor:1 cls print:b"},
        // Prints drop nothing; a print sees the position and the cursor before it.
        Coalescing{"pos:64 print:a pos:0 print:b cursor:1 cursor:0",
                   "pos:64 print:a pos:0 print:b cursor:0"},
        Coalescing{"cursor:1 print:a cursor:0 print:b", "cursor:1 print:a cursor:0 print:b"},
        Coalescing{"cls print:a", "cls print:a"},
        // Between prints, only the last position and the last cursor switch count.
        Coalescing{"pos:0 pos:64 pos:3", "pos:3"},
        Coalescing{"cursor:1 cursor:0 cursor:1", "cursor:1"},
        Coalescing{"print:a pos:0 cursor:1 pos:64 cursor:0 pos:5", "print:a cursor:0 pos:5"},
        Coalescing{"init pos:5 cls cursor:1 cursor:0", "init cls cursor:0"}),
    [](const ::testing::TestParamInfo<Coalescing>& info) {
        return "case" + std::to_string(info.index);
    });

// A later call that makes the print in progress useless cuts it between two
// of its pieces; the others let it finish.
TEST(PrintInProgress, IsCutByClsAndInitOnly) {
    struct Case {
        const char* later;
        bool cuts;
    };
    for (const Case& c : {Case{"cls", true}, Case{"init", true}, Case{"pos:1", false},
                          Case{"print:b", false}, Case{"cursor:1", false}}) {
        WorkQueue queue;
        queue.put(Work::print("a long text"));
        ASSERT_TRUE(queue.take(WorkQueue::Clock::now()));
        EXPECT_FALSE(queue.cut(5)) << c.later;
        queue.put(std::move(calls(c.later).front()));
        EXPECT_EQ(queue.cut(4), c.cuts) << c.later;
        queue.finished();
        // The next print starts whole.
        queue.put(Work::print("next"));
        while (std::optional<Work> work = queue.take(WorkQueue::Clock::now())) {
            if (work->kind == Work::Kind::print) {
                EXPECT_FALSE(queue.cut(work->text.size())) << c.later;
            }
            queue.finished();
        }
    }
}

// A print longer than the bound keeps little of itself, and leaves every cell
// and the counter as the whole would, from any address: on the line, at its
// end, where the controller has no RAM.
TEST(LongPrint, KeepsWhatDecidesTheGlass) {
    const std::size_t bound = WorkQueue::kLongestPrint;
    for (const std::size_t length : {bound, bound + 1, bound + 79, bound + 80, 3 * bound + 17}) {
        std::string text(length, ' ');
        for (std::size_t i = 0; i < length; ++i) {
            text[i] = static_cast<char>('!' + (i * 31 + i / 97) % 90);
        }
        const Work work = Work::print(text);
        EXPECT_EQ(work.text.size() + work.dropped, length);
        if (length > bound) {
            EXPECT_LE(work.text.size(),
                      morvane::Shadow::kIntoTheCells + 2 * morvane::Shadow::kCells);
        } else {
            EXPECT_EQ(work.text, text);
        }
        for (const std::uint8_t from : {0x00, 0x05, 0x27, 0x30, 0x45, 0x67, 0x70}) {
            morvane::Shadow whole, kept;
            whole.moveTo(from);
            kept.moveTo(from);
            for (const char c : text) {
                whole.write(static_cast<std::uint8_t>(c));
            }
            for (const char c : work.text) {
                kept.write(static_cast<std::uint8_t>(c));
            }
            EXPECT_EQ(kept.counter(), whole.counter()) << length << " from " << int(from);
            for (std::uint8_t a = 0; a < 0x80; ++a) {
                ASSERT_EQ(kept.at(a), whole.at(a))
                    << length << " from " << int(from) << " at " << int(a);
            }
        }
    }
}

// While more than a mebibyte of text waits, a print waits for room; Cls and
// Init never wait, and make room by what they drop; the thread makes room as it
// takes the text.
struct RoomMade {
    const char* name;
    std::function<void(WorkQueue&)> make;
    const char* carriedOut;  // what the queue then holds; nullptr: not looked at
};

void PrintTo(const RoomMade& c, std::ostream* os) {
    *os << c.name;
}

std::function<void(WorkQueue&)> putting(const char* call) {
    return [call](WorkQueue& queue) {
        ASSERT_TRUE(queue.put(std::move(calls(call).front())));  // returns at once
    };
}

// The thread takes the waiting text: it is in progress now.
void takingIt(WorkQueue& queue) {
    ASSERT_TRUE(queue.take(WorkQueue::Clock::now()));
}

class WaitingText : public ::testing::TestWithParam<RoomMade> {};

TEST_P(WaitingText, HoldsPrintsBackUntilRoomIsMade) {
    const RoomMade& c = GetParam();
    WorkQueue queue;
    ASSERT_TRUE(queue.put(Work::print(std::string(WorkQueue::kMaxWaitingText + 1, 'x'))));
    std::atomic<bool> queued = false;
    std::thread caller([&] {
        queue.put(Work::print("after"));
        queued = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(queued);
    c.make(queue);
    EXPECT_TRUE(eventually([&] { return queued.load(); }));
    caller.join();
    if (c.carriedOut) {
        EXPECT_EQ(takeAll(queue), c.carriedOut);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, WaitingText,
                         ::testing::Values(RoomMade{"Cls", putting("cls"), "cls print:after"},
                                           RoomMade{"Init", putting("init"), "init print:after"},
                                           RoomMade{"TheThreadTakingIt", takingIt, nullptr}),
                         [](const ::testing::TestParamInfo<RoomMade>& info) {
                             return info.param.name;
                         });

// What the exit leaves: the queued work, and the print in progress with what
// it still had to send. A print waiting for room gives up; nothing more is queued.
TEST(Closing, CountsWhatIsLeftAndTakesNothingMore) {
    WorkQueue queue;
    queue.put(Work::print(std::string(WorkQueue::kMaxWaitingText + 1, 'x')));
    ASSERT_TRUE(queue.take(WorkQueue::Clock::now()));
    EXPECT_FALSE(queue.cut(700));
    queue.put(Work::print(std::string(WorkQueue::kMaxWaitingText + 1, 'y')));
    queue.put(Work::move(64));
    std::atomic<int> refused = 0;
    std::thread caller([&] { refused = queue.put(Work::print("waits")) ? 0 : 1; });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const morvane::Unsent left = queue.close();
    EXPECT_EQ(left.operations, 3u);
    EXPECT_EQ(left.characters, 700u + WorkQueue::kMaxWaitingText + 1);
    caller.join();
    EXPECT_EQ(refused, 1);
    EXPECT_TRUE(queue.cut(10));  // the print in progress stops
    EXPECT_FALSE(queue.put(Work::clear()));
    EXPECT_FALSE(queue.take(WorkQueue::Clock::now()));
}

// Calls of every kind, as many as a program may make while the display is
// stopped: the queue stays within its bound, moves and cursor switches
// without waiting, prints waiting for room (the thread, here, taking nothing).
TEST(Bound, HoldsForEveryKindOfCall) {
    constexpr std::size_t kCalls = 200'000;
    constexpr std::size_t kBound = WorkQueue::kMaxWaitingBytes + WorkQueue::kMaxWaitingText;
    WorkQueue queue;
    for (std::size_t i = 0; i < kCalls; ++i) {
        queue.put(Work::move(static_cast<std::uint8_t>(i % 80)));
        queue.put(Work::cursor(i % 2 == 0));
    }
    EXPECT_EQ(takeAll(queue), "pos:79 cursor:0");
    std::atomic<std::size_t> printed = 0;
    std::thread caller([&] {
        for (std::size_t i = 0; i < kCalls; ++i) {
            queue.put(Work::move(0));
            queue.put(Work::print("x"));
            ++printed;
        }
    });
    EXPECT_TRUE(eventually([&] { return queue.queuedBytes() > WorkQueue::kMaxWaitingBytes; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_LT(printed, kCalls);
    EXPECT_LE(queue.peakBytes(), kBound);
    takeAll(queue);  // room made: the caller goes on
    queue.close();
    caller.join();
}

// A signal whose handler calls the library, or exits, may come while a call
// on the same thread holds the queue (here: held as for a fork). Nothing
// waits for it: the call is refused, the exit's close counts what it cannot see.
TEST(HeldByThisThread, NothingWaitsForTheQueue) {
    WorkQueue queue;
    queue.put(Work::print("queued"));
    queue.put(Work::move(64));
    queue.lockForFork();
    EXPECT_FALSE(queue.put(Work::print("from a handler")));
    EXPECT_FALSE(queue.waitUntilIdle(WorkQueue::Clock::now() + std::chrono::seconds(30)));
    EXPECT_FALSE(queue.stopIdleWork(WorkQueue::Clock::now() + std::chrono::seconds(30)));
    const morvane::Unsent left = queue.close(WorkQueue::Clock::now() + std::chrono::seconds(30));
    EXPECT_TRUE(left.duringCall);
    // the two queued, the handler's and the call interrupted
    EXPECT_EQ(left.operations, 4u);
    EXPECT_EQ(left.characters, 6u);
    EXPECT_TRUE(queue.closed());
    queue.unlockAfterFork();
}

// Held by another thread past the limit: the exit's close waits no longer.
TEST(HeldByAnotherThread, TheCloseWaitsUpToItsDeadline) {
    WorkQueue queue;
    queue.put(Work::move(64));
    std::atomic<bool> holding = false;
    std::atomic<bool> release = false;
    std::thread holder([&] {
        queue.lockForFork();
        holding = true;
        while (!release) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        queue.unlockAfterFork();
    });
    ASSERT_TRUE(eventually([&] { return holding.load(); }));
    const morvane::Unsent left =
        queue.close(WorkQueue::Clock::now() + std::chrono::milliseconds(50));
    release = true;
    holder.join();
    EXPECT_TRUE(left.duringCall);
    EXPECT_EQ(left.operations, 1u);
}

TEST(Idle, IsNothingQueuedNothingInProgress) {
    WorkQueue queue;
    EXPECT_TRUE(queue.waitUntilIdle(WorkQueue::Clock::now()));
    queue.put(Work::clear());
    EXPECT_FALSE(queue.waitUntilIdle(WorkQueue::Clock::now() + std::chrono::milliseconds(20)));
    ASSERT_TRUE(queue.take(WorkQueue::Clock::now()));
    EXPECT_FALSE(queue.waitUntilIdle(WorkQueue::Clock::now() + std::chrono::milliseconds(20)));
    queue.finished();
    EXPECT_TRUE(queue.waitUntilIdle(WorkQueue::Clock::now()));
    // Idle work counts as work; it does not start while work waits.
    ASSERT_TRUE(queue.beginIdleWork());
    EXPECT_FALSE(queue.waitUntilIdle(WorkQueue::Clock::now() + std::chrono::milliseconds(20)));
    queue.finished();
    queue.put(Work::clear());
    EXPECT_FALSE(queue.beginIdleWork());
}

}  // namespace
