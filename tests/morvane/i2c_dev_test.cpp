// The i2c-dev bus with the real library code: this program stands in for the
// kernel by interposing ioctl() and write(). /dev/null is the adapter: a real
// character device, so the library takes the i2c-dev path.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <linux/i2c-dev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Morvane.h"
#include "lcdsim/model/module.h"
#include "morvane/display.h"

namespace {

struct FakeAdapter {
    std::set<int> selected;  // descriptors the slave was set on
    int slave = -1;
    int refuseSlaveWith = 0;     // errno for I2C_SLAVE, 0 to accept
    std::size_t shortWrite = 0;  // accept at most this many bytes once, 0 for all
    int failNextWriteWith = 0;   // errno for the next write, 0 to take it
    int failReadsWith = 0;       // errno for every read, 0 to take them
    std::chrono::milliseconds readTakes{};
    std::vector<std::size_t> writes;
    lcd::Module module;
};

FakeAdapter& adapter() {
    static FakeAdapter instance;
    return instance;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int ioctl(int fd, unsigned long request,
                                                            ...) noexcept {
    va_list args;
    va_start(args, request);
    const unsigned long argument = va_arg(args, unsigned long);
    va_end(args);
    if (request == I2C_SLAVE) {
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
    if (adapter().selected.count(fd)) {
        if (const int error = std::exchange(adapter().failNextWriteWith, 0)) {
            errno = error;
            return -1;
        }
        if (adapter().shortWrite && size > adapter().shortWrite) {
            size = std::exchange(adapter().shortWrite, 0);
        }
        adapter().writes.push_back(size);
        adapter().module.receive({static_cast<const std::uint8_t*>(data), size});
        return static_cast<ssize_t>(size);
    }
    using Real = ssize_t (*)(int, const void*, size_t);
    static const auto real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "write"));
    return real(fd, data, size);
}

extern "C" __attribute__((visibility("default"))) ssize_t read(int fd, void* data, size_t size) {
    if (adapter().selected.count(fd)) {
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

class I2cDev : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("MORVANE_DEVICE", "/dev/null", 1);
        ::unsetenv("MORVANE_ADDRESS");
    }
    std::string row(int index) { return adapter().module.controller().rows({16, 2})[index]; }
};

TEST_F(I2cDev, SelectsTheSlaveFromTheCallersAddress) {
    LCD_Init(112);
    EXPECT_EQ(adapter().slave, 0x38);
    LCD_Print("on i2c");
    EXPECT_EQ(row(0), "on i2c          ");
}

TEST_F(I2cDev, AddressSettingSelectsAnotherSlave) {
    ::setenv("MORVANE_ADDRESS", "39", 1);
    LCD_Init(112);
    EXPECT_EQ(adapter().slave, 0x27);
}

TEST_F(I2cDev, LongWritesSplitAt8192Bytes) {
    LCD_Init(112);
    adapter().writes.clear();
    const std::string text(3000, 'x');  // 12001 port bytes
    LCD_Print(text.c_str());
    EXPECT_EQ(adapter().writes, (std::vector<std::size_t>{8192, 12001 - 8192}));
    EXPECT_EQ(row(1), std::string(16, 'x'));
}

TEST_F(I2cDev, AShortWriteIsContinued) {
    LCD_Init(112);
    adapter().writes.clear();
    adapter().shortWrite = 7;
    LCD_Print("continued");
    EXPECT_EQ(adapter().writes, (std::vector<std::size_t>{7, 37 - 7}));
    EXPECT_EQ(row(0), "continued       ");
}

TEST_F(I2cDev, ARefusedSlaveIsSaidOnceWithDeviceAddressAndReason) {
    adapter().refuseSlaveWith = EBUSY;
    ::testing::internal::CaptureStderr();
    LCD_Init(112);
    LCD_Print("x");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "morvane: /dev/null: cannot select the display at 0x38: Device or resource busy\n");
    adapter().refuseSlaveWith = 0;
    std::this_thread::sleep_for(morvane::Display::kSearchInterval);
    LCD_Print("free");
    EXPECT_EQ(row(0), "free            ");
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
        adapter().failReadsWith = c.error;
        adapter().readTakes = c.takes;
        ::testing::internal::CaptureStderr();
        LCD_Init(112);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.said) << c.error;
        // A display that works again makes the next failure news.
        adapter().failReadsWith = 0;
        adapter().readTakes = {};
        LCD_Init(112);
    }
}

// An adapter unplugged and plugged in again (a USB dongle): the write that finds
// it gone is carried out after the reopened adapter's module is initialised anew.
TEST_F(I2cDev, ThePressThatFindsTheAdapterGoneIsNotLost) {
    LCD_Init(112);
    LCD_Print("one");
    adapter().failNextWriteWith = ENODEV;
    adapter().module.powerCycle();
    ::testing::internal::CaptureStderr();
    LCD_Print("two");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(row(0), "two             ");
}

TEST_F(I2cDev, SettingsEchoedInAMessageCannotStartALineOfTheirOwn) {
    ::setenv("MORVANE_ADDRESS", "0x27\nmorvane: all is well", 1);
    ::setenv("MORVANE_DEVICE", "/nonexistent/i2c-1\rmorvane: fine", 1);
    ::testing::internal::CaptureStderr();
    LCD_Init(112);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "morvane: MORVANE_ADDRESS=0x27\\nmorvane: all is well is not a 7-bit address (like "
              "0x27 or 39); it is left unused\n"
              "morvane: /nonexistent/i2c-1\\rmorvane: fine: cannot open for the display at 0x38: "
              "No such file or directory\n");
}

}  // namespace
