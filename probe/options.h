// morvane-probe's command line: [--all] [--json] [--test] | --help | --version
#pragma once

#include <span>
#include <string>

namespace probe {

struct Options {
    bool all = false;
    bool json = false;
    bool test = false;
    bool help = false;
    bool version = false;
    std::string problem;  // a bad argument, as a phrase
};

// arguments: those after the program's name.
Options parseOptions(std::span<const char* const> arguments);

}  // namespace probe
