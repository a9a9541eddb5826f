#include "lcdsim/core/dump_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace {

using State = lcd::DumpWriter::State;

// A frame as lcdsim writes it, told apart by its number.
std::string frame(int number) {
    char row[32];
    std::snprintf(row, sizeof row, "|frame %05d     |\n", number);
    return std::string(row) + "|                |\ncursor 0,11 off display on\n\n";
}

// Frames offered one after another while nobody reads: every write returns at
// once, and the reader's lag is told.
State offerWhileNobodyReads(lcd::DumpWriter& writer, int count) {
    State state = State::written;
    for (int i = 1; i <= count; ++i) {
        state = writer.write(frame(i));
    }
    return state;
}

// Reads what the writer sends, resuming it, until nothing more comes.
std::string readAll(lcd::DumpWriter& writer, int from) {
    std::string text;
    char chunk[4096];
    for (;;) {
        const bool allOut = writer.resume() == State::written;
        pollfd ready{from, POLLIN, 0};
        if (::poll(&ready, 1, allOut ? 100 : 1000) <= 0) {
            break;
        }
        const ssize_t got = ::read(from, chunk, sizeof chunk);
        if (got <= 0) {
            break;
        }
        text.append(chunk, static_cast<std::size_t>(got));
    }
    return text;
}

// A writer that waited for its reader would hang the test: this ends it instead.
class DumpWriterTest : public ::testing::Test {
protected:
    DumpWriterTest() { ::alarm(30); }
    ~DumpWriterTest() override { ::alarm(0); }
};

// The frames of a dump, each whole, or the piece that is not a whole frame.
std::vector<std::string> framesOf(const std::string& dump) {
    std::vector<std::string> frames;
    for (std::size_t at = 0; at < dump.size();) {
        const std::size_t end = dump.find("\n\n", at);
        frames.push_back(dump.substr(at, end == std::string::npos ? end : end + 2 - at));
        at = end == std::string::npos ? dump.size() : end + 2;
    }
    return frames;
}

// Whole frames, in the order offered, ending with the latest.
void expectWholeFramesEndingWith(const std::string& dump, int latest) {
    const std::vector<std::string> frames = framesOf(dump);
    ASSERT_FALSE(frames.empty());
    int previous = 0;
    for (const std::string& f : frames) {
        int number = 0;
        ASSERT_EQ(std::sscanf(f.c_str(), "|frame %d", &number), 1) << "not a frame: " << f;
        ASSERT_EQ(f, frame(number)) << "a frame cut or mixed";
        EXPECT_GT(number, previous) << "out of order";
        previous = number;
    }
    EXPECT_EQ(previous, latest) << "the latest frame is not the last written";
}

constexpr int kMoreThanAPipeHolds = 2000;  // some 140 KB

TEST_F(DumpWriterTest, APipeWhoseReaderStallsNeverMakesItWait) {
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    const wire::UniqueFd reader{ends[0]}, out{ends[1]};
    lcd::DumpWriter writer(out.get());
    EXPECT_EQ(offerWhileNobodyReads(writer, kMoreThanAPipeHolds), State::waiting);
    EXPECT_TRUE(writer.skipped());
    EXPECT_FALSE(::fcntl(out.get(), F_GETFL) & O_NONBLOCK) << "the pipe's own flags changed";
    expectWholeFramesEndingWith(readAll(writer, reader.get()), kMoreThanAPipeHolds);
}

TEST_F(DumpWriterTest, ATerminalThatIsStoppedNeverMakesItWait) {
    int master = -1, terminal = -1;
    ASSERT_EQ(::openpty(&master, &terminal, nullptr, nullptr, nullptr), 0);
    const wire::UniqueFd screen{master}, out{terminal};
    termios raw{};
    ::tcgetattr(out.get(), &raw);
    ::cfmakeraw(&raw);  // the bytes as written, without "\r" before each "\n"
    ::tcsetattr(out.get(), TCSANOW, &raw);
    lcd::DumpWriter writer(out.get());
    // The terminal emulator reads nothing, as after Ctrl+S.
    EXPECT_EQ(offerWhileNobodyReads(writer, kMoreThanAPipeHolds), State::waiting);
    EXPECT_TRUE(writer.skipped());
    EXPECT_FALSE(::fcntl(out.get(), F_GETFL) & O_NONBLOCK) << "the terminal's own flags changed";
    expectWholeFramesEndingWith(readAll(writer, screen.get()), kMoreThanAPipeHolds);
}

TEST_F(DumpWriterTest, AFileGetsEveryFrame) {
    const testing_support::TempDir dir;
    const wire::UniqueFd out{
        ::open(dir.file("dump").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600)};
    lcd::DumpWriter writer(out.get());
    std::string expected;
    for (int i = 1; i <= kMoreThanAPipeHolds; ++i) {
        EXPECT_EQ(writer.write(frame(i)), State::written);
        expected += frame(i);
    }
    EXPECT_FALSE(writer.skipped());
    std::ifstream file(dir.file("dump"));
    EXPECT_EQ((std::stringstream() << file.rdbuf()).str(), expected);
}

TEST_F(DumpWriterTest, AReaderThatGoesEndsTheDump) {
    std::signal(SIGPIPE, SIG_IGN);  // as lcdsim does
    for (const int framesFirst : {0, kMoreThanAPipeHolds}) {
        int ends[2];
        ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        wire::UniqueFd reader{ends[0]};
        const wire::UniqueFd out{ends[1]};
        lcd::DumpWriter writer(out.get());
        offerWhileNobodyReads(writer, framesFirst);
        reader = wire::UniqueFd{};
        EXPECT_EQ(framesFirst ? writer.resume() : writer.write(frame(1)), State::gone)
            << framesFirst << " frames waiting";
        EXPECT_EQ(writer.write(frame(2)), State::gone);
    }
}

}  // namespace
