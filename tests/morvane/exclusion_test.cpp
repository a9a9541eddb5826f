// Programs taking turns on one display: the lock file's unit, its bounded wait,
// and the names that make every path to one adapter or socket meet one file.
#include "morvane/buses/exclusion.h"
#include "morvane/buses/turn.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using morvane::Exclusive;
using testing_support::TempDir;

// Two opens of one lock file, as two programs make them.
TEST(Exclusion, AUnitHoldsAnotherBackUntilItEnds) {
    TempDir dir;
    const wire::UniqueFd mine = morvane::openLockFile(dir.file("display.lock"));
    const wire::UniqueFd theirs = morvane::openLockFile(dir.file("display.lock"));
    ASSERT_TRUE(mine && theirs);
    {
        const Exclusive unit(mine.get());
        const auto start = Clock::now();
        const Exclusive waiting(theirs.get(), 200ms);
        EXPECT_TRUE(waiting.waitedOut());
        EXPECT_GE(Clock::now() - start, 200ms);
        // A unit within the same one (the same descriptor) does not wait for itself.
        const Exclusive inner(mine.get(), 0ms);
        EXPECT_FALSE(inner.waitedOut());
    }
    const Exclusive after(theirs.get(), 0ms);
    EXPECT_FALSE(after.waitedOut());
}

TEST(Exclusion, AChildThatHoldsTheLockIsWaitedFor) {
    TempDir dir;
    const std::string path = dir.file("display.lock");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        const wire::UniqueFd fd = morvane::openLockFile(path);
        {
            const Exclusive unit(fd.get());
            char byte = 'r';
            (void)!::write(ready[1], &byte, 1);
            ::usleep(300'000);
        }
        ::_exit(0);
    }
    char byte;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    const wire::UniqueFd fd = morvane::openLockFile(path);
    const auto start = Clock::now();
    const Exclusive unit(fd.get());
    const auto waited = Clock::now() - start;
    EXPECT_FALSE(unit.waitedOut());
    EXPECT_GE(waited, 150ms);
    EXPECT_LT(waited, morvane::kExclusionLimit);
    ::waitpid(child, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
}

// A program killed in the middle of a unit, whose fork's child lives on: the
// child's copy of the lock, closed at the fork, does not keep it held.
TEST(Exclusion, AForksChildDoesNotKeepItsParentsLock) {
    TempDir dir;
    const std::string path = dir.file("display.lock");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t parent = ::fork();
    if (parent == 0) {
        const wire::UniqueFd fd = morvane::openLockFile(path);
        Exclusive unit(fd.get());
        if (::fork() == 0) {
            unit.forget();
            ::close(fd.get());  // the bus's copy, dropped with the parent's bus
            ::usleep(1'500'000);
            ::_exit(0);
        }
        char byte = 'r';
        (void)!::write(ready[1], &byte, 1);
        ::_exit(0);  // as if killed: the unit never ends
    }
    char byte;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::waitpid(parent, nullptr, 0);
    const wire::UniqueFd fd = morvane::openLockFile(path);
    const Exclusive unit(fd.get(), 500ms);
    EXPECT_FALSE(unit.waitedOut());
    ::close(ready[0]);
    ::close(ready[1]);
}

TEST(Exclusion, NoLockFileExcludesNothing) {
    const Exclusive unit(-1);
    EXPECT_FALSE(unit.waitedOut());
    EXPECT_FALSE(unit.count());
}

// Every holder raises the count, a fork's child too, so that each can tell
// whether another held the display since its own last unit; a unit that went on
// without the lock knows no count; text that is no count starts it again.
TEST(Exclusion, EachHolderRaisesTheCount) {
    TempDir dir;
    const std::string path = dir.file("display.lock");
    const wire::UniqueFd mine = morvane::openLockFile(path);
    const wire::UniqueFd theirs = morvane::openLockFile(path);
    ASSERT_TRUE(mine && theirs);
    EXPECT_EQ(Exclusive(mine.get()).count(), 1u);
    EXPECT_EQ(Exclusive(mine.get()).count(), 2u);
    EXPECT_EQ(Exclusive(theirs.get()).count(), 3u);
    const pid_t child = ::fork();
    if (child == 0) {
        const bool raised = Exclusive(mine.get()).count() == 4u;
        ::_exit(raised ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    {
        const Exclusive held(mine.get());
        EXPECT_EQ(held.count(), 5u);
        const Exclusive waitedOut(theirs.get(), 0ms);
        ASSERT_TRUE(waitedOut.waitedOut());
        EXPECT_FALSE(waitedOut.count());
    }
    EXPECT_EQ(Exclusive(theirs.get()).count(), 7u);  // the unit waited out raised it all the same
    std::ofstream(path) << "not a count, but a much longer text\n";
    EXPECT_EQ(Exclusive(mine.get()).count(), 1u);
    std::ifstream file(path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "1\n");
}

// What sits at the lock file's name decides whether it is used: a FIFO would
// block the open, a link could lead anywhere.
TEST(Exclusion, OnlyARegularFileIsALockFile) {
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.file("fifo.lock").c_str(), 0600), 0);
    EXPECT_FALSE(morvane::openLockFile(dir.file("fifo.lock")));
    std::filesystem::create_symlink(dir.file("elsewhere"), dir.file("link.lock"));
    EXPECT_FALSE(morvane::openLockFile(dir.file("link.lock")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("elsewhere")));
    const wire::UniqueFd made = morvane::openLockFile(dir.file("new.lock"));
    ASSERT_TRUE(made);
    struct stat info {};
    ASSERT_EQ(::fstat(made.get(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);  // another user's program opens it too
}

// A file already at the lock file's name keeps its mode: one of this user's
// made elsewhere and hard-linked there would otherwise be opened up to all.
// A file with a second name is no lock file; one made here is readable by all
// whatever the umask.
TEST(Exclusion, TheModeOfAFileFoundThereIsNeverChanged) {
    TempDir dir;
    struct Case {
        const char* name;
        bool linked;  // a second name, elsewhere
        bool used;
    };
    for (const Case& c : {Case{"found.lock", false, true}, Case{"planted.lock", true, false}}) {
        const std::string original = dir.file(std::string("secret-") + c.name);
        { std::ofstream(original) << "secret"; }
        ASSERT_EQ(::chmod(original.c_str(), 0660), 0);
        const std::string path = dir.file(c.name);
        if (c.linked) {
            std::filesystem::create_hard_link(original, path);
        } else {
            std::filesystem::rename(original, path);
        }
        const wire::UniqueFd fd = morvane::openLockFile(path);
        EXPECT_EQ(static_cast<bool>(fd), c.used) << c.name;
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0660u) << c.name;
    }
    const mode_t before = ::umask(077);
    const wire::UniqueFd made = morvane::openLockFile(dir.file("made.lock"));
    ::umask(before);
    ASSERT_TRUE(made);
    struct stat info {};
    ASSERT_EQ(::fstat(made.get(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
}

TEST(Exclusion, EveryPathToOneAdapterOrSocketMeetsOneLockFile) {
    TempDir dir;
    // A char device through two names: /dev/null stands in for an adapter.
    std::filesystem::create_symlink("/dev/null", dir.file("adapter"));
    const wire::UniqueFd direct{::open("/dev/null", O_RDWR | O_CLOEXEC)};
    const wire::UniqueFd linked{::open(dir.file("adapter").c_str(), O_RDWR | O_CLOEXEC)};
    const auto identity = morvane::adapterLockName(direct.get());
    ASSERT_TRUE(identity);
    EXPECT_EQ(morvane::adapterLockName(linked.get()), identity);
    EXPECT_EQ(*identity, "1-3");
    EXPECT_EQ(morvane::adapterLockPath(*identity, 0x27), "/run/lock/morvane-i2c-1-3-0x27.lock");
    EXPECT_NE(morvane::adapterLockPath(*identity, 0x27), morvane::adapterLockPath(*identity, 0x3F));
    // A test bed's stand-in, a regular file, through two paths.
    { std::ofstream(dir.file("stand-in")); }
    const wire::UniqueFd one{::open(dir.file("stand-in").c_str(), O_RDWR | O_CLOEXEC)};
    const wire::UniqueFd two{
        ::open((dir.path().string() + "//./stand-in").c_str(), O_RDWR | O_CLOEXEC)};
    EXPECT_EQ(morvane::adapterLockName(one.get()), morvane::adapterLockName(two.get()));
    EXPECT_NE(morvane::adapterLockName(one.get()), identity);
    // A socket through a symbolic link: the lock file is beside the socket itself.
    const std::string socket = dir.file("lcd.sock");
    const wire::UniqueFd listening{::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0)};
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    socket.copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(listening.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    std::filesystem::create_symlink(socket, dir.file("link.sock"));
    const std::string real = std::filesystem::canonical(socket).string();
    EXPECT_EQ(morvane::socketLockPath(dir.file("link.sock")), real + ".lock");
    EXPECT_EQ(morvane::socketLockPath(socket), socket + ".lock");
}

// A bus whose displays all lock the test's file.
class LockedBus final : public morvane::Bus {
public:
    explicit LockedBus(int lockFile) : Bus("locked bus"), lockFile_(lockFile) {}
    morvane::BusResult write(std::uint8_t, std::span<const std::uint8_t>) override { return {}; }
    morvane::BusResult read(std::uint8_t, std::span<std::uint8_t>) override { return {}; }
    int lockFile(std::uint8_t) override { return lockFile_; }

private:
    int lockFile_;
};

// A program stopped while it holds the display: the search's unit and the
// connection's after it wait for it once, not each for the whole limit; once
// it has let go, a later stall is waited for again.
TEST(Turns, AStoppedProgramIsWaitedForOnceByAllTheUnits) {
    TempDir dir;
    const wire::UniqueFd theirs = morvane::openLockFile(dir.file("display.lock"));
    const wire::UniqueFd mine = morvane::openLockFile(dir.file("display.lock"));
    ASSERT_EQ(::flock(theirs.get(), LOCK_EX), 0);
    LockedBus bus(mine.get());
    const auto waitedOut = [&](std::uint8_t address) {
        const morvane::Turn unit(bus, address);
        return unit.waitedOut();
    };
    auto start = Clock::now();
    EXPECT_TRUE(waitedOut(0x27));  // identifying the module
    EXPECT_TRUE(waitedOut(0x27));  // the connection's hold
    EXPECT_TRUE(waitedOut(0x27));
    auto waited = Clock::now() - start;
    EXPECT_GE(waited, morvane::kExclusionLimit);
    EXPECT_LT(waited, morvane::kExclusionLimit + 500ms);

    ASSERT_EQ(::flock(theirs.get(), LOCK_UN), 0);
    EXPECT_FALSE(waitedOut(0x27));
    ASSERT_EQ(::flock(theirs.get(), LOCK_EX), 0);
    start = Clock::now();
    EXPECT_TRUE(waitedOut(0x27));
    EXPECT_GE(Clock::now() - start, morvane::kExclusionLimit);
}

}  // namespace
