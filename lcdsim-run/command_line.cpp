#include "lcdsim-run/command_line.h"

#include <algorithm>
#include <charconv>
#include <string_view>

namespace lcdrun {

namespace {

// i2c-tools' own bound on a bus number.
constexpr unsigned kLargestBus = 0xFFFFF;

// N or N:KIND; empty when it is neither.
std::string parseBus(std::string_view text, BusOption& bus) {
    const std::string_view number = text.substr(0, text.find(':'));
    const auto [end, error] =
        std::from_chars(number.data(), number.data() + number.size(), bus.number);
    if (number.empty() || error != std::errc{} || end != number.data() + number.size() ||
        bus.number > kLargestBus) {
        return "not a bus number from 0 to " + std::to_string(kLargestBus);
    }
    bus.kind = &adapterKinds().front();
    if (number.size() < text.size()) {
        const std::string_view kind = text.substr(number.size() + 1);
        bus.kind = findAdapterKind(kind);
        if (!bus.kind) {
            return "no adapter kind " + std::string(kind) + " (" + adapterKindNames() + ")";
        }
    }
    return {};
}

CommandLine usageError(std::string problem) {
    CommandLine line;
    line.action = CommandLine::Action::usageError;
    line.problem = std::move(problem);
    return line;
}

}  // namespace

CommandLine parseCommandLine(std::span<const char* const> arguments) {
    CommandLine line;
    std::size_t next = 0;
    // The value of an option, given as --name=VALUE or as the next argument.
    const auto valueOf = [&](std::string_view argument, std::string_view name, std::string& value) {
        if (argument == name) {
            if (next == arguments.size()) {
                return false;
            }
            value = arguments[next++];
            return true;
        }
        value = argument.substr(name.size() + 1);
        return true;
    };
    const auto is = [](std::string_view argument, std::string_view name) {
        return argument == name ||
               (argument.size() > name.size() && argument.substr(0, name.size()) == name &&
                argument[name.size()] == '=');
    };
    while (next < arguments.size()) {
        const std::string_view argument = arguments[next];
        if (argument == "--") {
            ++next;
            break;
        }
        if (argument.empty() || argument[0] != '-') {
            break;  // the command
        }
        ++next;
        std::string value;
        if (argument == "-h" || argument == "--help") {
            line.action = CommandLine::Action::help;
            return line;
        }
        if (argument == "-v" || argument == "--version") {
            line.action = CommandLine::Action::version;
            return line;
        }
        if (is(argument, "--bus")) {
            if (!valueOf(argument, "--bus", value)) {
                return usageError("--bus needs N or N:KIND");
            }
            BusOption bus;
            if (std::string problem = parseBus(value, bus); !problem.empty()) {
                return usageError("--bus " + value + ": " + problem);
            }
            if (std::any_of(line.buses.begin(), line.buses.end(),
                            [&](const BusOption& other) { return other.number == bus.number; })) {
                return usageError("--bus " + value + ": bus " + std::to_string(bus.number) +
                                  " is given twice");
            }
            line.buses.push_back(bus);
        } else if (is(argument, "--socket")) {
            if (!valueOf(argument, "--socket", value)) {
                return usageError("--socket needs a PATH");
            }
            line.socket = value;
        } else {
            return usageError("unknown option " + std::string(argument) + " (see --help)");
        }
    }
    line.command.assign(arguments.begin() + static_cast<std::ptrdiff_t>(next), arguments.end());
    if (line.command.empty()) {
        return usageError("no command to run (see --help)");
    }
    if (line.buses.empty()) {
        line.buses.push_back({1, &adapterKinds().front()});  // bus 1: most boards' and programs'
    }
    return line;
}

std::string helpText(const std::string& defaultSocket) {
    std::string kinds;
    for (const AdapterKind& kind : adapterKinds()) {
        std::string name = "    " + std::string(kind.name);
        name.resize(21, ' ');
        kinds += name + std::string(kind.sysfsName) + "\n" + std::string(21, ' ') +
                 refusalText(kind) + "\n";
    }
    return "Usage: lcdsim-run [--bus N[:KIND]]... [--socket PATH] [--] COMMAND [ARGS...]\n"
           "Runs COMMAND with a virtual I2C adapter, /dev/i2c-N, for each --bus: every\n"
           "transaction on it goes to the virtual display lcdsim, and its answer comes back.\n"
           "\n"
           "  --bus N[:KIND]   a virtual /dev/i2c-N (default: one, 1:plain), behaving as the\n"
           "                   adapter KIND: its name in sysfs, and what it refuses:\n" +
           kinds + "  --socket PATH    the lcdsim to reach (default: " + defaultSocket +
           ")\n"
           "  -h, --help       this text\n"
           "  -v, --version    the version\n"
           "\n"
           "COMMAND's exit status is lcdsim-run's. See lcdsim-run(1).\n";
}

}  // namespace lcdrun
