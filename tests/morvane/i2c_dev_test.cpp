// The i2c-dev bus with the real library code: this program stands in for the
// kernel by interposing ioctl(), write() and read(). /dev/null is the adapter:
// a real character device, so the library takes the i2c-dev path. The library
// calls them from its own thread: the adapter is held under a lock, and each
// test waits for what it expects.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <linux/i2c-dev.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Morvane.h"
#include "eventually.h"
#include "lcdsim/model/module.h"
#include "library_helpers.h"
#include "morvane/display.h"
#include "stderr_capture.h"
#include "wire/hd44780.h"

namespace {

struct FakeAdapter {
    FakeAdapter() {
        module.controller().onWrite = [this](bool rs, std::uint8_t value) {
            if (rs) {
                ++characters;
            } else if (value == wire::hd44780::kClearDisplay) {
                ++clears;
            }
        };
    }
    std::recursive_mutex mutex;  // over all that follows
    std::set<int> selected;      // descriptors the slave was set on
    int slave = -1;
    int refuseSlaveWith = 0;     // errno for I2C_SLAVE, 0 to accept
    std::size_t shortWrite = 0;  // accept at most this many bytes once, 0 for all
    int failNextWriteWith = 0;   // errno for the next write, 0 to take it
    int failReadsWith = 0;       // errno for every read, 0 to take them
    std::chrono::milliseconds readTakes{};
    std::vector<std::vector<std::uint8_t>> writes;
    lcd::Module module;
    int clears = 0;       // each initialisation ends with one
    long characters = 0;  // data written
};

FakeAdapter& adapter() {
    static FakeAdapter instance;
    return instance;
}

// A descriptor the slave was set on that is still the adapter: the library
// closes it at each LCD_Init, and the number may come back for another file.
bool isAdapter(int fd) {
    struct stat info {};
    return adapter().selected.count(fd) && ::fstat(fd, &info) == 0 && S_ISCHR(info.st_mode) &&
           info.st_rdev == makedev(1, 3);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int ioctl(int fd, unsigned long request,
                                                            ...) noexcept {
    va_list args;
    va_start(args, request);
    const unsigned long argument = va_arg(args, unsigned long);
    va_end(args);
    if (request == I2C_SLAVE) {
        std::lock_guard lock(adapter().mutex);
        if (adapter().refuseSlaveWith) {
            errno = adapter().refuseSlaveWith;
            return -1;
        }
        adapter().selected.insert(fd);
        adapter().slave = static_cast<int>(argument);
        return 0;
    }
    using Real = int (*)(int, unsigned long, ...);
    static const auto real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "ioctl"));
    return real(fd, request, argument);
}

extern "C" __attribute__((visibility("default"))) ssize_t write(int fd, const void* data,
                                                                size_t size) {
    if (std::lock_guard lock(adapter().mutex); isAdapter(fd)) {
        if (const int error = std::exchange(adapter().failNextWriteWith, 0)) {
            errno = error;
            return -1;
        }
        if (adapter().shortWrite && size > adapter().shortWrite) {
            size = std::exchange(adapter().shortWrite, 0);
        }
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        adapter().writes.emplace_back(bytes, bytes + size);
        adapter().module.receive({bytes, size});
        return static_cast<ssize_t>(size);
    }
    using Real = ssize_t (*)(int, const void*, size_t);
    static const auto real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "write"));
    return real(fd, data, size);
}

extern "C" __attribute__((visibility("default"))) ssize_t read(int fd, void* data, size_t size) {
    if (std::lock_guard lock(adapter().mutex); isAdapter(fd)) {
        std::this_thread::sleep_for(adapter().readTakes);
        if (adapter().failReadsWith) {
            errno = adapter().failReadsWith;
            return -1;
        }
        std::memset(data, adapter().module.portRead(), size);  // the expander's pins
        return static_cast<ssize_t>(size);
    }
    using Real = ssize_t (*)(int, void*, size_t);
    static const auto real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "read"));
    return real(fd, data, size);
}

namespace {

using testing_support::eventually;
using testing_support::StderrCapture;

// Runs f on the adapter, held still.
template <class F>
auto onAdapter(F&& f) {
    std::lock_guard lock(adapter().mutex);
    return f(adapter());
}

// The writes of the operations: the library's idle check reads the
// controller, and each of its writes sets RW.
std::vector<std::size_t> operationWrites() {
    return onAdapter([](FakeAdapter& a) {
        std::vector<std::size_t> sizes;
        for (const auto& w : a.writes) {
            if (std::none_of(w.begin(), w.end(),
                             [](std::uint8_t b) { return b & wire::kCommonWiring.rw; })) {
                sizes.push_back(w.size());
            }
        }
        return sizes;
    });
}

class I2cDev : public testing_support::LibraryTest {
protected:
    void SetUp() override {
        ::setenv("MORVANE_DEVICE", "/dev/null", 1);
        ::unsetenv("MORVANE_ADDRESS");
    }
    std::string row(int index) {
        return onAdapter([&](FakeAdapter& a) {
            return a.module.controller().rows({16, 2})[index];
        });
    }
    ::testing::AssertionResult RowBecomes(int index, const std::string& expected) {
        std::string shown;
        if (eventually([&] { return (shown = row(index)) == expected; })) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "row " << index << " shows \"" << shown << "\"";
    }
    // LCD_Init, and its initialisation carried out.
    void initialise() {
        const int before = onAdapter([](FakeAdapter& a) { return a.clears; });
        LCD_Init(112);
        ASSERT_TRUE(eventually(
            [&] { return onAdapter([](FakeAdapter& a) { return a.clears; }) > before; }));
    }
};

TEST_F(I2cDev, SelectsTheSlaveFromTheCallersAddress) {
    onAdapter([](FakeAdapter& a) { return a.slave = -1; });
    initialise();
    EXPECT_EQ(onAdapter([](FakeAdapter& a) { return a.slave; }), 0x38);
    LCD_Print("on i2c");
    EXPECT_TRUE(RowBecomes(0, "on i2c          "));
}

TEST_F(I2cDev, AddressSettingSelectsAnotherSlave) {
    ::setenv("MORVANE_ADDRESS", "39", 1);
    onAdapter([](FakeAdapter& a) { return a.slave = -1; });
    LCD_Init(112);
    EXPECT_TRUE(
        eventually([] { return onAdapter([](FakeAdapter& a) { return a.slave; }) == 0x27; }));
}

// 127 characters in the first piece (RS settles first), 128 in each after.
TEST_F(I2cDev, LongPrintsGoInPiecesOfAtMost512Bytes) {
    initialise();
    onAdapter([](FakeAdapter& a) {
        a.writes.clear();
        return a.characters = 0;
    });
    const std::string text(3000, 'x');
    LCD_Print(text.c_str());
    EXPECT_TRUE(
        eventually([] { return onAdapter([](FakeAdapter& a) { return a.characters; }) == 3000; }));
    std::vector<std::size_t> expected{509};
    expected.insert(expected.end(), 22, 512);
    expected.push_back(57 * 4);
    EXPECT_EQ(operationWrites(), expected);
    EXPECT_EQ(row(1), std::string(16, 'x'));
}

TEST_F(I2cDev, AShortWriteIsContinued) {
    initialise();
    onAdapter([](FakeAdapter& a) {
        a.writes.clear();
        return a.shortWrite = 7;
    });
    LCD_Print("continued");
    EXPECT_TRUE(RowBecomes(0, "continued       "));
    EXPECT_EQ(operationWrites(), (std::vector<std::size_t>{7, 37 - 7}));
}

TEST_F(I2cDev, ARefusedSlaveIsSaidOnceWithDeviceAddressAndReason) {
    onAdapter([](FakeAdapter& a) { return a.refuseSlaveWith = EBUSY; });
    const StderrCapture said;
    LCD_Init(112);
    LCD_Print("x");
    const std::string line =
        "morvane: /dev/null: cannot select the display at 0x38: Device or resource busy\n";
    EXPECT_EQ(said.once(line), line);
    onAdapter([](FakeAdapter& a) { return a.refuseSlaveWith = 0; });
    std::this_thread::sleep_for(morvane::Display::kSearchInterval);
    LCD_Print("free");
    EXPECT_TRUE(RowBecomes(0, "xfree           "));  // what was asked for meanwhile, first
    EXPECT_EQ(said.text(), line);
}

// How a failed transfer reads: EIO at once is a missing acknowledge, as several
// drivers report one; a timeout, or any failure that took long, is a stuck bus.
TEST_F(I2cDev, AFailedTransferIsANackOrAStuckBusByItsErrorAndTime) {
    struct Case {
        int error;
        std::chrono::milliseconds takes;
        const char* said;
    };
    const std::string stuck =
        "morvane: /dev/null: the bus does not answer in time (SDA or SCL held low? check the "
        "wiring, the pull-ups and the module's power)\n";
    for (const Case& c :
         {Case{EIO, std::chrono::milliseconds(0),
               "morvane: /dev/null: nothing answers at 0x38, nor anywhere in 0x20-0x27 or "
               "0x38-0x3f: check the module's wiring and power\n"},
          Case{EIO, std::chrono::milliseconds(150), stuck.c_str()},
          Case{ETIMEDOUT, std::chrono::milliseconds(0), stuck.c_str()},
          Case{EAGAIN, std::chrono::milliseconds(0), stuck.c_str()}}) {
        onAdapter([&](FakeAdapter& a) {
            a.failReadsWith = c.error;
            return a.readTakes = c.takes;
        });
        {
            const StderrCapture said;
            LCD_Init(112);
            EXPECT_EQ(said.once(c.said), c.said) << c.error;
        }
        // A display that works again makes the next failure news.
        onAdapter([](FakeAdapter& a) {
            a.failReadsWith = 0;
            return a.readTakes = {};
        });
        initialise();
    }
}

// An adapter unplugged and plugged in again (a USB dongle): the write that finds
// it gone is carried out after the reopened adapter's module is initialised anew
// and shows again what it showed.
TEST_F(I2cDev, ThePressThatFindsTheAdapterGoneIsNotLost) {
    initialise();
    LCD_Print("one");
    ASSERT_TRUE(RowBecomes(0, "one             "));
    onAdapter([](FakeAdapter& a) {
        a.failNextWriteWith = ENODEV;
        a.module.powerCycle();
        return 0;
    });
    const StderrCapture said;
    LCD_Print("two");
    EXPECT_TRUE(RowBecomes(0, "onetwo          "));
    EXPECT_EQ(said.text(), "");
}

TEST_F(I2cDev, SettingsEchoedInAMessageCannotStartALineOfTheirOwn) {
    ::setenv("MORVANE_ADDRESS", "0x27\nmorvane: all is well", 1);
    ::setenv("MORVANE_DEVICE", "/nonexistent/i2c-1\rmorvane: fine", 1);
    const StderrCapture said;
    LCD_Init(112);
    const std::string lines =
        "morvane: MORVANE_ADDRESS=0x27\\nmorvane: all is well is not a 7-bit address (like "
        "0x27 or 39); it is left unused\n"
        "morvane: /nonexistent/i2c-1\\rmorvane: fine: cannot open for the display at 0x38: "
        "No such file or directory\n";
    EXPECT_EQ(said.once(lines), lines);
}

}  // namespace
