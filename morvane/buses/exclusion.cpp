#include "morvane/buses/exclusion.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace morvane {

namespace {

using Clock = std::chrono::steady_clock;

// How often a lock another program holds is tried again.
constexpr std::chrono::milliseconds kRetryEvery{1};

// The count, as text, raised by one. The lock file is opened read-only, which
// flock(2) needs and another user's file allows; the count is written through
// a second opening of the same file, for as long as the lock is held. Empty
// where the file cannot be written; text that is no count counts as none.
std::optional<std::uint64_t> raiseCount(int lockFile) {
    char own[32];
    std::snprintf(own, sizeof own, "/proc/self/fd/%d", lockFile);
    const wire::UniqueFd file{::open(own, O_RDWR | O_NONBLOCK | O_CLOEXEC)};
    struct stat locked {
    }, opened{};
    if (!file || ::fstat(lockFile, &locked) < 0 || ::fstat(file.get(), &opened) < 0 ||
        locked.st_dev != opened.st_dev || locked.st_ino != opened.st_ino) {
        return std::nullopt;
    }
    char text[24] = {};
    const ssize_t got = ::pread(file.get(), text, sizeof text - 1, 0);
    if (got < 0) {
        return std::nullopt;
    }
    char* end = nullptr;
    errno = 0;
    std::uint64_t count = std::strtoull(text, &end, 10);
    if (end == text || errno != 0 || (*end != '\n' && *end != '\0')) {
        count = 0;
    }
    ++count;
    const int length =
        std::snprintf(text, sizeof text, "%ju\n", static_cast<std::uintmax_t>(count));
    if (::pwrite(file.get(), text, static_cast<std::size_t>(length), 0) != length ||
        ::ftruncate(file.get(), length) < 0) {
        return std::nullopt;
    }
    return count;
}

}  // namespace

std::optional<std::string> adapterLockName(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) < 0) {
        return std::nullopt;
    }
    char name[64];
    if (S_ISCHR(info.st_mode)) {
        std::snprintf(name, sizeof name, "%u-%u", major(info.st_rdev), minor(info.st_rdev));
    } else if (S_ISREG(info.st_mode)) {
        std::snprintf(name, sizeof name, "file-%ju-%ju", static_cast<std::uintmax_t>(info.st_dev),
                      static_cast<std::uintmax_t>(info.st_ino));
    } else {
        return std::nullopt;
    }
    return name;
}

std::string adapterLockPath(const std::string& adapter, std::uint8_t address) {
    char name[16];
    std::snprintf(name, sizeof name, "-0x%02x.lock", address);
    return std::string(kLockDirectory) + "/morvane-i2c-" + adapter + name;
}

std::string socketLockPath(const std::string& socket) {
    struct stat info {};
    if (::lstat(socket.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        if (char* real = ::realpath(socket.c_str(), nullptr)) {
            std::string resolved(real);
            std::free(real);
            return resolved + ".lock";
        }
    }
    return socket + ".lock";
}

// Read-only is enough for flock(2). Never a link, and never waiting on a FIFO
// put there: only a regular file is kept, and only one with no other name (a
// hard link planted under the lock file's name is someone's file). Its mode
// is set only when this open made it: a file found there is left as it is. In
// a sticky directory the kernel may refuse O_CREAT on another user's file; it
// is then opened as it is.
wire::UniqueFd openLockFile(const std::string& path) {
    constexpr int kFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    wire::UniqueFd fd{::open(path.c_str(), kFlags | O_CREAT | O_EXCL, 0644)};
    const bool made = static_cast<bool>(fd);
    if (!fd && (errno == EEXIST || errno == EACCES)) {
        fd = wire::UniqueFd{::open(path.c_str(), kFlags)};
    }
    struct stat info {};
    if (!fd || ::fstat(fd.get(), &info) < 0 || !S_ISREG(info.st_mode) || info.st_nlink != 1) {
        return wire::UniqueFd{};
    }
    // Another user's program on the same display must be able to open it too,
    // whatever this one's umask.
    if (made && (info.st_mode & 0777) != 0644) {
        ::fchmod(fd.get(), 0644);
    }
    return fd;
}

Exclusive::Exclusive(LockHandle lockFile, std::chrono::milliseconds limit) {
    if (lockFile < 0) {
        return;
    }
    wire::UniqueFd own{::fcntl(lockFile, F_DUPFD_CLOEXEC, 0)};
    if (!own) {
        return;
    }
    const auto deadline = Clock::now() + limit;
    while (::flock(own.get(), LOCK_EX | LOCK_NB) < 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) {
            return;  // a file system without locks: nothing to exclude with
        }
        contended_ = contended_ || errno == EWOULDBLOCK;
        if (Clock::now() >= deadline) {
            // The program that holds it stopped in the middle of a unit: it
            // learns of this one at its next, the count raised all the same.
            waitedOut_ = true;
            raiseCount(own.get());
            return;
        }
        std::this_thread::sleep_for(kRetryEvery);
    }
    held_ = std::move(own);
    count_ = raiseCount(held_.get());
}

Exclusive::~Exclusive() {
    if (held_) {
        ::flock(held_.get(), LOCK_UN);
    }
}

}  // namespace morvane
