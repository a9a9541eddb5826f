// The library loaded by hand, as a plugin host would: unloading it leaves its
// thread at work (it is never unloaded). And a program that ends, even through
// exit() from another thread, first sends what it queued.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "eventually.h"
#include "temp_dir.h"
#include "virtual_bus.h"

namespace {

using testing_support::eventually;
using testing_support::TempDir;
using testing_support::VirtualBus;

struct Library {
    void* handle = ::dlopen(MORVANE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    void (*init)(int32_t) = reinterpret_cast<void (*)(int32_t)>(::dlsym(handle, "LCD_Init"));
    void (*print)(const char*) = reinterpret_cast<void (*)(const char*)>(::dlsym(handle,
                                                                                 "LCD_Print"));
};

std::string firstRow(VirtualBus& bus) {
    bus.settle();
    std::string row;
    bus.withModule([&](lcd::Module& m) { row = m.controller().rows({16, 2})[0]; });
    return row;
}

class Loaded : public ::testing::Test {
protected:
    void SetUp() override { ::setenv("MORVANE_DEVICE", bus.path().c_str(), 1); }

    TempDir dir;
    VirtualBus bus{dir.file("lcd.sock")};
};

TEST_F(Loaded, DlcloseLeavesTheWorkGoingAndALaterLoadFindsIt) {
    {
        const Library library;
        ASSERT_NE(library.handle, nullptr) << ::dlerror();
        library.init(112);
        library.print("unloaded");
        ASSERT_EQ(::dlclose(library.handle), 0);
    }
    EXPECT_TRUE(eventually([&] { return firstRow(bus) == "unloaded        "; }));
    const Library again;
    ASSERT_NE(again.handle, nullptr) << ::dlerror();
    again.print(" again");
    EXPECT_TRUE(eventually([&] { return firstRow(bus) == "unloaded again  "; }));
    ::dlclose(again.handle);
}

// The bus held still while the program ends, so that its calls are still
// queued then: the exit, from main or from another thread, waits for them.
TEST_F(Loaded, TheExitSendsWhatIsQueuedFromAnyThread) {
    for (const bool fromAThread : {false, true}) {
        const std::string text = fromAThread ? "from a thread" : "from main";
        std::thread holder([&] {
            bus.withModule([](lcd::Module& m) {
                m.powerCycle();  // blank, whatever the last round left
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
            });
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the bus is held now
        std::vector<std::string> args{DRIVE_DISPLAY, "init", "print:" + text};
        if (std::string(EMULATOR) != "") {
            args.insert(args.begin(), EMULATOR);
        }
        if (fromAThread) {
            args.push_back("exit-in-thread");
        }
        std::vector<char*> argv;
        for (std::string& a : args) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        pid_t child = -1;
        ASSERT_EQ(::posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ), 0);
        holder.join();
        int status = -1;
        ASSERT_TRUE(eventually([&] { return ::waitpid(child, &status, WNOHANG) == child; }))
            << text;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text << ": " << status;
        EXPECT_EQ(firstRow(bus), text + std::string(16 - text.size(), ' '));
    }
}

}  // namespace
