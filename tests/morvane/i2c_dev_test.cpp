// The i2c-dev bus with the real library code: this program stands in for the
// kernel by interposing ioctl() and write(). /dev/null is the adapter: a real
// character device, so the library takes the i2c-dev path.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <linux/i2c-dev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "Morvane.h"
#include "module.h"

namespace {

struct FakeAdapter {
    std::set<int> selected;  // descriptors the slave was set on
    int slave = -1;
    int refuseSlaveWith = 0;     // errno for I2C_SLAVE, 0 to accept
    std::size_t shortWrite = 0;  // accept at most this many bytes once, 0 for all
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
    LCD_Print("free");
    EXPECT_EQ(row(0), "free            ");
}

}  // namespace
