#include "probe/options.h"

#include <string_view>

namespace probe {

Options parseOptions(std::span<const char* const> arguments) {
    Options options;
    for (const std::string_view argument : arguments) {
        if (argument == "--all") {
            options.all = true;
        } else if (argument == "--json") {
            options.json = true;
        } else if (argument == "--test") {
            options.test = true;
        } else if (argument == "-h" || argument == "--help") {
            options.help = true;
        } else if (argument == "-v" || argument == "--version") {
            options.version = true;
        } else {
            options.problem = "unknown argument " + std::string(argument);
            return options;
        }
    }
    return options;
}

}  // namespace probe
