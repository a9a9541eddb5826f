// Runs the command as a child that keeps lcdsim-run's standard input, output and
// error, its process group and so the terminal's signals, and waits for it.
#pragma once

#include <signal.h>

#include <string>
#include <vector>

namespace lcdrun {

// The signals lcdsim-run waits for while the command runs; blocked in every
// thread from the start, so that they come to the wait alone.
sigset_t signalsWaitedFor();

struct Finished {
    bool started = false;
    int error = 0;   // why the command could not start
    int status = 0;  // as waitpid gives it
};

// command[0] is searched in PATH. A signal another process sends lcdsim-run
// (kill) is passed on to the command; those from the terminal reach it anyway.
// original: the signal mask the command starts with.
Finished runCommand(const std::vector<std::string>& command,
                    const std::vector<std::string>& environment, const sigset_t& original);

// Ends lcdsim-run as the command ended: with its exit code, or by its signal.
[[noreturn]] void endAs(int status);

}  // namespace lcdrun
