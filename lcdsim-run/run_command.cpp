#include "lcdsim-run/run_command.h"

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace lcdrun {

namespace {

// Those sent to lcdsim-run that the command should get too.
constexpr int kPassedOn[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGUSR1, SIGUSR2};

std::vector<char*> pointers(const std::vector<std::string>& texts) {
    std::vector<char*> result;
    for (const std::string& text : texts) {
        result.push_back(const_cast<char*>(text.c_str()));
    }
    result.push_back(nullptr);
    return result;
}

}  // namespace

sigset_t signalsWaitedFor() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGCHLD);
    for (const int signal : kPassedOn) {
        sigaddset(&set, signal);
    }
    return set;
}

Finished runCommand(const std::vector<std::string>& command,
                    const std::vector<std::string>& environment, const sigset_t& original) {
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setsigmask(&attributes, &original);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    pid_t child = 0;
    const std::vector<char*> arguments = pointers(command);
    const std::vector<char*> variables = pointers(environment);
    const int error = posix_spawnp(&child, arguments[0], nullptr, &attributes, arguments.data(),
                                   variables.data());
    posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        return {false, error, 0};
    }
    const sigset_t waited = signalsWaitedFor();
    for (;;) {
        siginfo_t info{};
        if (sigwaitinfo(&waited, &info) < 0) {
            continue;  // EINTR
        }
        if (info.si_signo == SIGCHLD) {
            int status = 0;
            if (::waitpid(child, &status, WNOHANG) == child) {
                return {true, 0, status};
            }
            continue;
        }
        // The terminal's Ctrl+C (from the kernel) reaches the command by itself,
        // in the same process group; one from kill() is for the command too.
        if (info.si_code <= 0) {
            ::kill(child, info.si_signo);
        }
    }
}

void endAs(int status) {
    if (WIFEXITED(status)) {
        std::exit(WEXITSTATUS(status));
    }
    const int signal = WIFSIGNALED(status) ? WTERMSIG(status) : SIGKILL;
    // The same end, without a second core dump.
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    ::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    std::exit(128 + signal);
}

}  // namespace lcdrun
