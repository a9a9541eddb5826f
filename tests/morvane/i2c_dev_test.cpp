// The i2c-dev bus with the real library code: this program stands in for the
// kernel by interposing ioctl(), write() and read(). /dev/null is the adapter:
// a real character device, so the library takes the i2c-dev path. The library
// calls them from its own thread: the adapter is held under a lock, and each
// test waits for what it expects.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <linux/i2c-dev.h>
#include <linux/i2c.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "Morvane.h"
#include "eventually.h"
#include "lcdsim/model/module.h"
#include "library_helpers.h"
#include "library_settings.h"
#include "morvane/display/display.h"
#include "morvane/finding/variables.h"
#include "stderr_capture.h"
#include "temp_dir.h"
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
    // What the adapter says it can do (I2C_FUNCS); 0: it does not say, as /dev/null.
    unsigned long functions = 0;
    std::size_t longest = 0;  // a bridge that refuses longer writes; 0: none
    int refuseWith = 0;       // and how
    int plainCalls = 0;       // write() and read() calls on the adapter
    lcd::Module module;
    int clears = 0;       // each initialisation ends with one
    long characters = 0;  // data written

    // A write as the adapter takes it: refused for its length, or latched.
    int take(std::span<const std::uint8_t> bytes) {
        if (longest && bytes.size() > longest) {
            errno = refuseWith;
            return -1;
        }
        writes.emplace_back(bytes.begin(), bytes.end());
        module.receive(bytes);
        return 0;
    }
};

FakeAdapter& adapter() {
    static FakeAdapter instance;
    return instance;
}

// A descriptor the slave was set on that is still a device: the library closes
// the adapter at each LCD_Init, and the number may come back for another file.
bool isAdapter(int fd) {
    struct stat info {};
    return adapter().selected.count(fd) && ::fstat(fd, &info) == 0 && S_ISCHR(info.st_mode);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int ioctl(int fd, unsigned long request,
                                                            ...) noexcept {
    va_list args;
    va_start(args, request);
    const unsigned long argument = va_arg(args, unsigned long);
    va_end(args);
    std::lock_guard lock(adapter().mutex);
    if (request == I2C_FUNCS && adapter().functions) {
        *reinterpret_cast<unsigned long*>(argument) = adapter().functions;
        return 0;
    }
    if (request == I2C_SMBUS && isAdapter(fd)) {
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
    if (std::lock_guard lock(adapter().mutex); isAdapter(fd)) {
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
    if (std::lock_guard lock(adapter().mutex); isAdapter(fd)) {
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

namespace variables = morvane::variables;
using testing_support::eventually;
using testing_support::setLibrarySetting;
using testing_support::StderrCapture;
using testing_support::useLibrarySettings;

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
    void SetUp() override { useLibrarySettings({{variables::kDevice, "/dev/null"}}); }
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
    setLibrarySetting(variables::kAddress, "39");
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
        setLibrarySetting(variables::kDevice, c.device);
        onAdapter([&](FakeAdapter& a) {
            a.longest = c.longest;
            a.refuseWith = c.error;
            return a.characters = 0;
        });
        // Each try that goes carries real bytes: a few prints find the limit
        // (each changes every letter of the last, so that it goes whole).
        {
            const StderrCapture said;
            initialise();
            for (int i = 0; i < 6; ++i) {
                LCD_Pos(0);
                LCD_Print(i % 2 ? "sixteen chars ok" : "SIXTEEN CHARS OK");
            }
            EXPECT_TRUE(eventually([] {
                return onAdapter([](FakeAdapter& a) { return a.characters; }) >= 6 * 16;
            })) << c.device;
            EXPECT_EQ(row(0), "sixteen chars ok") << c.device;
            const std::string line = "morvane: " + std::string(c.device) + " takes at most " +
                                     std::to_string(c.longest) +
                                     " bytes at a time: longer writes go in pieces\n";
            EXPECT_EQ(said.once(line), line);
        }
        // Reached anew: the limit is known, nothing is refused, nothing said.
        onAdapter([](FakeAdapter& a) {
            a.writes.clear();
            return 0;
        });
        const StderrCapture said;
        initialise();
        LCD_Print("again, in pieces");
        EXPECT_TRUE(RowBecomes(0, "again, in pieces")) << c.device;
        EXPECT_EQ(said.text(), "");
        const auto writes = operationWrites();
        ASSERT_FALSE(writes.empty());
        EXPECT_EQ(*std::max_element(writes.begin(), writes.end()), c.longest);
    }
    onAdapter([](FakeAdapter& a) { return a.longest = 0; });
    setLibrarySetting(variables::kDevice, "/dev/null");
}

// A CP2112 (61 bytes) unplugged, a CH341 (26) plugged in under the same name:
// another device behind the path. Its own limit is learned, not the one kept.
TEST_F(I2cDev, AnotherAdapterUnderTheSameNameLearnsItsOwnLimit) {
    const testing_support::TempDir dir;
    const std::string path = dir.file("i2c-1");
    struct Plugged {
        const char* device;
        std::size_t longest;
        int error;
    };
    for (const Plugged& p : {Plugged{"/dev/zero", 61, EINVAL}, Plugged{"/dev/full", 26, EIO}}) {
        std::filesystem::remove(path);
        std::filesystem::create_symlink(p.device, path);
        ::setenv("MORVANE_DEVICE", path.c_str(), 1);
        onAdapter([&](FakeAdapter& a) {
            a.longest = p.longest;
            a.refuseWith = p.error;
            a.writes.clear();
            return a.characters = 0;
        });
        const StderrCapture said;
        initialise();
        for (int i = 0; i < 6; ++i) {
            LCD_Pos(0);
            LCD_Print(i % 2 ? "sixteen chars ok" : "SIXTEEN CHARS OK");  // each whole
        }
        EXPECT_TRUE(eventually([] {
            return onAdapter([](FakeAdapter& a) { return a.characters; }) >= 6 * 16;
        })) << p.device;
        EXPECT_EQ(row(0), "sixteen chars ok") << p.device;
        const std::string line = "morvane: " + path + " takes at most " +
                                 std::to_string(p.longest) +
                                 " bytes at a time: longer writes go in pieces\n";
        EXPECT_EQ(said.once(line), line);
        const auto writes = operationWrites();
        ASSERT_FALSE(writes.empty());
        EXPECT_EQ(*std::max_element(writes.begin(), writes.end()), p.longest) << p.device;
    }
    onAdapter([](FakeAdapter& a) { return a.longest = 0; });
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
        setLibrarySetting(variables::kDevice, c.device);
        onAdapter([&](FakeAdapter& a) {
            a.functions = c.functions;
            a.plainCalls = 0;
            a.writes.clear();
            return 0;
        });
        const StderrCapture said;
        initialise();
        LCD_Print("over SMBus only!");
        EXPECT_TRUE(RowBecomes(0, "over SMBus only!")) << c.device;
        EXPECT_EQ(said.text(), "") << c.device;
        EXPECT_EQ(onAdapter([](FakeAdapter& a) { return a.plainCalls; }), 0) << c.device;
        const auto writes = operationWrites();
        ASSERT_FALSE(writes.empty());
        EXPECT_EQ(*std::max_element(writes.begin(), writes.end()), c.longestWrite);
    }
    onAdapter([](FakeAdapter& a) { return a.functions = 0; });
    setLibrarySetting(variables::kDevice, "/dev/null");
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
    setLibrarySetting(variables::kAddress, "0x27\nmorvane: all is well");
    setLibrarySetting(variables::kDevice, "/nonexistent/i2c-1\rmorvane: fine");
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
