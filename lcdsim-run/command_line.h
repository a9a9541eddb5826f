// lcdsim-run's command line: [--bus N[:KIND]]... [--socket PATH] [--] COMMAND [ARGS...]
#pragma once

#include <span>
#include <string>
#include <vector>

#include "lcdsim-run/adapter_kinds.h"

namespace lcdrun {

struct BusOption {
    unsigned number = 1;  // /dev/i2c-N
    const AdapterKind* kind = nullptr;
};

struct CommandLine {
    enum class Action { run, help, version, usageError };
    Action action = Action::run;
    std::string problem;  // what is wrong, for a usage error
    std::vector<BusOption> buses;
    std::string socket;  // empty: the driver library's default socket
    std::vector<std::string> command;
};

// arguments: those after the program's name.
CommandLine parseCommandLine(std::span<const char* const> arguments);

std::string helpText(const std::string& defaultSocket);

}  // namespace lcdrun
