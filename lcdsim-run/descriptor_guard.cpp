// Preloaded before umockdev's preload library in the command lcdsim-run runs:
// it keeps the command's calls on the virtual adapters within what umockdev
// can serve, where umockdev would end the program.
//  - umockdev keeps at most kMostOpen emulated devices open in a process and
//    aborts at the next: an adapter opened beyond that fails with EMFILE, said
//    once on stderr.
//  - A forked child shares its parent's channel to lcdsim-run on an inherited
//    descriptor, and the two programs' calls would cross on it: the child's
//    first call on such a descriptor opens the adapter anew for the child, with
//    the settings the descriptor had (the slave, ten-bit addressing, PEC,
//    retries and timeout), and the child's calls go there.
//  - umockdev knows an emulated adapter by its descriptor's number, and learns
//    only of close(): dup2() or dup3() over that number, or close_range() and
//    closefrom(), would leave it serving what takes the number next (a log
//    file's bytes would go to the display). The adapter is closed through
//    close() first, as the kernel closes it.
//  - umockdev reads a read()'s or write()'s buffer itself and ends the program
//    when it is no memory of the program's: such a call fails with EFAULT, as
//    i2c-dev's does, said once on stderr.
// Nothing else is touched: every call goes on to umockdev's and the C
// library's functions.
#include <dlfcn.h>
#include <fcntl.h>
#include <linux/close_range.h>
#include <linux/i2c-dev.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace {

// umockdev's table of emulated descriptors (0.17: FD_MAP_MAX).
constexpr int kMostOpen = 50;
constexpr int kLargestFd = 4096;  // descriptors above are passed on untracked
// i2c-dev's longest read() or write(): it takes no more of a buffer.
constexpr std::size_t kLongestTransfer = 8192;

// The settings i2c-dev keeps for each open file, in the order they are replayed.
constexpr unsigned long kSettings[] = {I2C_TENBIT, I2C_SLAVE,   I2C_SLAVE_FORCE,
                                       I2C_PEC,    I2C_RETRIES, I2C_TIMEOUT};

struct Adapter {
    std::string path;
    int flags = 0;
    pid_t opener = 0;  // the process that opened it: another has inherited it
    int own = -1;      // in the process ownFor, which inherited it: the adapter opened anew
    pid_t ownFor = 0;
    std::array<long, std::size(kSettings)> settings{};
    std::array<bool, std::size(kSettings)> set{};
};

// Never destroyed: a program's calls go on through its exit.
struct Table {
    std::mutex guard;  // over all that follows
    std::array<std::unique_ptr<Adapter>, kLargestFd> adapters;
    int open = 0;
    bool said = false;
};
Table& table() {
    static Table& made = *std::make_unique<Table>().release();
    return made;
}

// A fork while another thread holds the guard would leave it held for good in
// the child: the fork waits for it. Registered as the library is loaded, before
// the handlers a library registers at its first use: the fork's other
// preparations (one that waits for its thread's calls on an adapter) come
// before the guard is taken, and the child has it back before the other
// handlers (one that closes an adapter) run.
[[maybe_unused]] const int heldAcrossFork = ::pthread_atfork(
    [] { table().guard.lock(); }, [] { table().guard.unlock(); }, [] { table().guard.unlock(); });

// Whether adapters[fd] is set, looked at without the lock by every call.
std::array<std::atomic<bool>, kLargestFd> tracked{};

template <typename F>
F next(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

using OpenFn = int (*)(const char*, int, ...);
using OpenAtFn = int (*)(int, const char*, int, ...);
using CloseFn = int (*)(int);
using IoctlFn = int (*)(int, unsigned long, ...);
using ReadFn = ssize_t (*)(int, void*, size_t);
using WriteFn = ssize_t (*)(int, const void*, size_t);

// /dev/i2c-N or /dev/i2c/N: what lcdsim-run's testbed serves.
bool isAdapterPath(const char* path) {
    if (!path) {
        return false;
    }
    const char* number = nullptr;
    if (std::strncmp(path, "/dev/i2c-", 9) == 0) {
        number = path + 9;
    } else if (std::strncmp(path, "/dev/i2c/", 9) == 0) {
        number = path + 9;
    } else {
        return false;
    }
    return *number && std::strspn(number, "0123456789") == std::strlen(number);
}

void say(const char* path) {
    const std::string line = std::string("lcdsim-run: ") + path + ": umockdev serves at most " +
                             std::to_string(kMostOpen) +
                             " open adapters to a program: " + std::strerror(EMFILE) + "\n";
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
}

// Whether another adapter may be opened; says so once when not. Under guard.
bool roomFor(const char* path) {
    if (table().open < kMostOpen) {
        return true;
    }
    if (!std::exchange(table().said, true)) {
        say(path);
    }
    errno = EMFILE;
    return false;
}

void track(int fd, const char* path, int flags) {
    if (fd < 0 || fd >= kLargestFd) {
        return;
    }
    table().adapters[fd] = std::make_unique<Adapter>(Adapter{path, flags, ::getpid()});
    tracked[fd] = true;
    ++table().open;
}

template <typename Open>
int opened(const char* path, int flags, Open&& open) {
    if (!isAdapterPath(path)) {
        return open();
    }
    std::lock_guard lock(table().guard);
    if (!roomFor(path)) {
        return -1;
    }
    const int fd = open();
    track(fd, path, flags);
    return fd;
}

// The descriptor the calling process should use for fd: its own where it
// inherited fd. Opened at its first call; -1 when it cannot be.
int ownFd(int fd) {
    if (fd < 0 || fd >= kLargestFd || !tracked[fd]) {
        return fd;
    }
    std::lock_guard lock(table().guard);
    Adapter* adapter = table().adapters[fd].get();
    const pid_t self = ::getpid();
    if (!adapter || adapter->opener == self) {
        return fd;
    }
    if (adapter->own >= 0 && adapter->ownFor == self) {
        return adapter->own;
    }
    if (!roomFor(adapter->path.c_str())) {
        return -1;
    }
    static const auto realOpen = next<OpenFn>("open");
    const int own = realOpen(adapter->path.c_str(), adapter->flags | O_CLOEXEC);
    if (own < 0) {
        return -1;
    }
    ++table().open;
    static const auto realIoctl = next<IoctlFn>("ioctl");
    for (std::size_t i = 0; i < std::size(kSettings); ++i) {
        if (adapter->set[i]) {
            realIoctl(own, kSettings[i], adapter->settings[i]);
        }
    }
    adapter->own = own;
    adapter->ownFor = self;
    return own;
}

void remember(int fd, unsigned long request, long value) {
    if (fd < 0 || fd >= kLargestFd || !tracked[fd]) {
        return;
    }
    for (std::size_t i = 0; i < std::size(kSettings); ++i) {
        if (kSettings[i] == request) {
            std::lock_guard lock(table().guard);
            if (Adapter* adapter = table().adapters[fd].get()) {
                adapter->settings[i] = value;
                adapter->set[i] = true;
            }
        }
    }
}

bool isTracked(int fd) {
    return fd >= 0 && fd < kLargestFd && tracked[fd];
}

// Whether size bytes at address are the program's memory: read through the
// kernel, which says EFAULT where they are not; and, for writing, written
// back as they were. Where the kernel will not say (a seccomp filter, say),
// they are taken to be.
bool isMemory(const void* address, std::size_t size, bool forWriting) {
    std::array<std::uint8_t, 512> copy;
    const int saved = errno;
    // -1: not the program's; 0: the kernel will not say; 1: moved whole.
    const auto moved = [](ssize_t result, std::size_t wanted) {
        if (result == static_cast<ssize_t>(wanted)) {
            return 1;
        }
        return result >= 0 || errno == EFAULT ? -1 : 0;
    };
    int verdict = 1;
    for (std::size_t done = 0; done < size && verdict == 1;) {
        const std::size_t piece = std::min(copy.size(), size - done);
        iovec local{copy.data(), piece};
        iovec remote{const_cast<std::uint8_t*>(static_cast<const std::uint8_t*>(address)) + done,
                     piece};
        verdict = moved(::process_vm_readv(::getpid(), &local, 1, &remote, 1, 0), piece);
        if (verdict == 1 && forWriting) {
            verdict = moved(::process_vm_writev(::getpid(), &local, 1, &remote, 1, 0), piece);
        }
        done += piece;
    }
    errno = saved;
    return verdict >= 0;
}

// A buffer umockdev could not read or fill: EFAULT, said once for each call.
bool badBuffer(int fd, const void* buffer, std::size_t size, bool forWriting) {
    if (isMemory(buffer, std::min(size, kLongestTransfer), forWriting)) {
        return false;
    }
    static std::atomic<bool> saidRead = false, saidWrite = false;
    if (!(forWriting ? saidRead : saidWrite).exchange(true)) {
        std::string path = "a virtual adapter";
        {
            std::lock_guard lock(table().guard);
            if (const Adapter* adapter = table().adapters[fd].get()) {
                path = adapter->path;
            }
        }
        const std::string line =
            "lcdsim-run: " + path + ": " + (forWriting ? "read() into" : "write() from") +
            " memory that is not the program's: " + std::strerror(EFAULT) + "\n";
        [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
    }
    errno = EFAULT;
    return true;
}

int modeOf(int flags, va_list args) {
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(args, int) : 0;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int open(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const int mode = modeOf(flags, args);
    va_end(args);
    static const auto real = next<OpenFn>("open");
    return opened(path, flags, [&] { return real(path, flags, mode); });
}

__attribute__((visibility("default"))) int open64(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const int mode = modeOf(flags, args);
    va_end(args);
    static const auto real = next<OpenFn>("open64");
    return opened(path, flags, [&] { return real(path, flags, mode); });
}

__attribute__((visibility("default"))) int __open_2(const char* path, int flags) {
    static const auto real = next<int (*)(const char*, int)>("__open_2");
    return opened(path, flags, [&] { return real(path, flags); });
}

__attribute__((visibility("default"))) int __open64_2(const char* path, int flags) {
    static const auto real = next<int (*)(const char*, int)>("__open64_2");
    return opened(path, flags, [&] { return real(path, flags); });
}

__attribute__((visibility("default"))) int openat(int dir, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const int mode = modeOf(flags, args);
    va_end(args);
    static const auto real = next<OpenAtFn>("openat");
    return opened(path, flags, [&] { return real(dir, path, flags, mode); });
}

__attribute__((visibility("default"))) int openat64(int dir, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const int mode = modeOf(flags, args);
    va_end(args);
    static const auto real = next<OpenAtFn>("openat64");
    return opened(path, flags, [&] { return real(dir, path, flags, mode); });
}

__attribute__((visibility("default"))) int close(int fd) {
    static const auto real = next<CloseFn>("close");
    if (fd >= 0 && fd < kLargestFd && tracked[fd]) {
        std::lock_guard lock(table().guard);
        if (const std::unique_ptr<Adapter> adapter = std::move(table().adapters[fd])) {
            if (adapter->own >= 0 && adapter->ownFor == ::getpid()) {
                real(adapter->own);
                --table().open;
            }
            tracked[fd] = false;
            --table().open;
        }
    }
    return real(fd);
}

__attribute__((visibility("default"))) int ioctl(int fd, unsigned long request, ...) {
    va_list args;
    va_start(args, request);
    void* argument = va_arg(args, void*);
    va_end(args);
    static const auto real = next<IoctlFn>("ioctl");
    const int own = ownFd(fd);
    if (own < 0) {
        return -1;
    }
    const int result = real(own, request, argument);
    if (result == 0) {
        remember(fd, request, reinterpret_cast<long>(argument));
    }
    return result;
}

__attribute__((visibility("default"))) ssize_t read(int fd, void* into, size_t size) {
    static const auto real = next<ReadFn>("read");
    if (isTracked(fd) && badBuffer(fd, into, size, true)) {
        return -1;
    }
    const int own = ownFd(fd);
    return own < 0 ? -1 : real(own, into, size);
}

__attribute__((visibility("default"))) ssize_t write(int fd, const void* from, size_t size) {
    static const auto real = next<WriteFn>("write");
    if (isTracked(fd) && badBuffer(fd, from, size, false)) {
        return -1;
    }
    const int own = ownFd(fd);
    return own < 0 ? -1 : real(own, from, size);
}

// The number an adapter had is taken over: the adapter is closed first. A
// descriptor duplicated onto itself stays as it is, as dup2() leaves it.
__attribute__((visibility("default"))) int dup2(int from, int to) {
    static const auto real = next<int (*)(int, int)>("dup2");
    if (from != to && isTracked(to) && ::fcntl(from, F_GETFD) >= 0) {
        close(to);
    }
    return real(from, to);
}

__attribute__((visibility("default"))) int dup3(int from, int to, int flags) {
    static const auto real = next<int (*)(int, int, int)>("dup3");
    if (from != to && isTracked(to) && ::fcntl(from, F_GETFD) >= 0) {
        close(to);
    }
    return real(from, to, flags);
}

__attribute__((visibility("default"))) int close_range(unsigned first, unsigned last, int flags) {
    static const auto real = next<int (*)(unsigned, unsigned, int)>("close_range");
    if (!(flags & CLOSE_RANGE_CLOEXEC) && first <= last) {
        for (unsigned fd = first; fd <= last && fd < static_cast<unsigned>(kLargestFd); ++fd) {
            if (isTracked(static_cast<int>(fd))) {
                close(static_cast<int>(fd));
            }
        }
    }
    return real(first, last, flags);
}

__attribute__((visibility("default"))) void closefrom(int first) {
    static const auto real = next<void (*)(int)>("closefrom");
    for (int fd = std::max(first, 0); fd < kLargestFd; ++fd) {
        if (isTracked(fd)) {
            close(fd);
        }
    }
    real(first);
}

}  // extern "C"
