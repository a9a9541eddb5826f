// The i2c-dev bus with the real library code: this program stands in for the
// kernel by interposing ioctl() and write(). /dev/null is the adapter: a real
// character device, so the library takes the i2c-dev path.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <linux/i2c-dev.h>
#include <linux/i2c.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <set>
#include <span>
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
    // What the adapter says it can do (I2C_FUNCS); 0: it does not say, as /dev/null.
    unsigned long functions = 0;
    std::size_t longest = 0;  // a bridge that refuses longer writes; 0: none
    int refuseWith = 0;       // and how
    int plainCalls = 0;       // write() and read() calls on the adapter
    lcd::Module module;

    // A write as the adapter takes it: refused for its length, or latched.
    int take(std::span<const std::uint8_t> bytes) {
        if (longest && bytes.size() > longest) {
            errno = refuseWith;
            return -1;
        }
        writes.push_back(bytes.size());
        module.receive(bytes);
        return 0;
    }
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
    if (request == I2C_FUNCS && adapter().functions) {
        *reinterpret_cast<unsigned long*>(argument) = adapter().functions;
        return 0;
    }
    if (request == I2C_SMBUS && adapter().selected.count(fd)) {
        const auto* call = reinterpret_cast<const i2c_smbus_ioctl_data*>(argument);
        if (call->read_write == I2C_SMBUS_READ && call->size == I2C_SMBUS_BYTE) {
            call->data->byte = adapter().module.portRead();
            return 0;
        }
        std::vector<std::uint8_t> bytes{call->command};
        if (call->size == I2C_SMBUS_BYTE_DATA) {
            bytes.push_back(call->data->byte);
        } else if (call->size == I2C_SMBUS_I2C_BLOCK_DATA) {
            bytes.insert(bytes.end(), call->data->block + 1,
                         call->data->block + 1 + call->data->block[0]);
        }
        return adapter().take(bytes);
    }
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
        ++adapter().plainCalls;
        if (adapter().shortWrite && size > adapter().shortWrite) {
            size = std::exchange(adapter().shortWrite, 0);
        }
        if (adapter().take({static_cast<const std::uint8_t*>(data), size}) < 0) {
            return -1;
        }
        return static_cast<ssize_t>(size);
    }
    using Real = ssize_t (*)(int, const void*, size_t);
    static const auto real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "write"));
    return real(fd, data, size);
}

extern "C" __attribute__((visibility("default"))) ssize_t read(int fd, void* data, size_t size) {
    if (adapter().selected.count(fd)) {
        ++adapter().plainCalls;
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

// Bridges that refuse a write longer than they take: the longest that goes is
// learned once, said once, kept when the adapter is reached anew, and the text
// arrives whole. Each case is another adapter (a character device of its own),
// as a learned limit stays with its adapter for the process.
TEST_F(I2cDev, ALengthLimitIsLearnedOnceAndKept) {
    struct Case {
        const char* device;
        std::size_t longest;
        int error;
    };
    for (const Case& c : {Case{"/dev/zero", 61, EINVAL}, Case{"/dev/full", 54, EOPNOTSUPP},
                          Case{"/dev/urandom", 26, EIO}}) {
        ::setenv("MORVANE_DEVICE", c.device, 1);
        adapter().longest = c.longest;
        adapter().refuseWith = c.error;
        // Each try that goes carries real bytes: a few prints find the limit.
        ::testing::internal::CaptureStderr();
        LCD_Init(112);
        for (int i = 0; i < 6; ++i) {
            LCD_Pos(0);
            LCD_Print("sixteen chars ok");
            EXPECT_EQ(row(0), "sixteen chars ok") << c.device;
        }
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(said, "morvane: " + std::string(c.device) + " takes at most " +
                            std::to_string(c.longest) +
                            " bytes at a time: longer writes go in pieces\n");
        // Reached anew: the limit is known, nothing is refused, nothing said.
        adapter().writes.clear();
        ::testing::internal::CaptureStderr();
        LCD_Init(112);
        LCD_Print("again, in pieces");
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(row(0), "again, in pieces") << c.device;
        EXPECT_EQ(*std::max_element(adapter().writes.begin(), adapter().writes.end()), c.longest);
    }
    adapter().longest = 0;
    ::setenv("MORVANE_DEVICE", "/dev/null", 1);
}

// A PC's SMBus host has no plain I2C: the same bytes go as SMBus calls, in I2C
// block writes of 33 where it has them, else one send byte each.
TEST_F(I2cDev, AnSmbusOnlyAdapterTakesTheStreamAsSmbusCalls) {
    struct Case {
        const char* device;
        unsigned long functions;
        std::size_t longestWrite;
    };
    for (const Case& c :
         {Case{"/dev/random",
               I2C_FUNC_SMBUS_BYTE | I2C_FUNC_SMBUS_BYTE_DATA | I2C_FUNC_SMBUS_I2C_BLOCK, 33},
          Case{"/dev/ptmx", I2C_FUNC_SMBUS_BYTE, 1}}) {
        ::setenv("MORVANE_DEVICE", c.device, 1);
        adapter().functions = c.functions;
        adapter().plainCalls = 0;
        adapter().writes.clear();
        ::testing::internal::CaptureStderr();
        LCD_Init(112);
        LCD_Print("over SMBus only!");
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(said, "") << c.device;
        EXPECT_EQ(row(0), "over SMBus only!") << c.device;
        EXPECT_EQ(adapter().plainCalls, 0) << c.device;
        EXPECT_EQ(*std::max_element(adapter().writes.begin(), adapter().writes.end()),
                  c.longestWrite);
    }
    adapter().functions = 0;
    ::setenv("MORVANE_DEVICE", "/dev/null", 1);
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
