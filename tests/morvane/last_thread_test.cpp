// Whether the library's thread is the process's last, where /proc cannot
// tell (a PID namespace without a /proc of its own): from the ends of the main
// thread and of the threads that called the library.
#include "morvane/api/last_thread.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

// No proc at this path: the decision is the library's own.
constexpr const char* kNoProc = "/nonexistent-proc";

// In a child: main notes itself and leaves through pthread_exit, a caller ends
// later; a thread standing for the library's looks meanwhile. Exit code 0: it
// was told "last" only once both had ended, and was told it.
TEST(LastThread, WithoutProcIsTheEndOfMainAndOfEveryCaller) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        static std::atomic<bool> callerEnded = false;
        static std::atomic<bool> mainEnded = false;
        morvane::noteCallingThread();
        std::thread([] {
            morvane::noteCallingThread();
            while (!mainEnded) {
                std::this_thread::sleep_for(10ms);
            }
            std::this_thread::sleep_for(300ms);
            callerEnded = true;
        }).detach();
        std::thread([] {
            const auto until = std::chrono::steady_clock::now() + 5s;
            while (std::chrono::steady_clock::now() < until) {
                if (morvane::isLastThread(kNoProc)) {
                    ::_exit(callerEnded ? 0 : 1);  // it says so before it ends
                }
                mainEnded = true;  // told "not last" while main may have left
                std::this_thread::sleep_for(5ms);
            }
            ::_exit(2);
        }).detach();
        std::this_thread::sleep_for(50ms);
        // Off the test's stack: its frames would catch pthread_exit's unwinding.
        static ucontext_t here, away;
        static char stack[64 * 1024];
        ::getcontext(&away);
        away.uc_stack = {stack, 0, sizeof stack};
        away.uc_link = &here;
        ::makecontext(
            &away, [] { ::pthread_exit(nullptr); }, 0);
        ::swapcontext(&here, &away);
        ::_exit(3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: told last while a caller ran; 2: never told";
}

TEST(LastThread, NeverWhileMainRuns) {
    std::atomic<bool> last = true;
    std::thread([&] { last = morvane::isLastThread(kNoProc) || morvane::isLastThread(); }).join();
    EXPECT_FALSE(last);
}

}  // namespace
