// lcdsim-run: runs a command with virtual /dev/i2c-N adapters whose every
// transaction goes to the virtual display lcdsim, through umockdev's testbed.
#include <pthread.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "lcdsim-run/bus_device.h"
#include "lcdsim-run/command_line.h"
#include "lcdsim-run/run_command.h"
#include "lcdsim-run/testbed.h"
#include "wire/printable.h"
#include "wire/socket_path.h"

extern char** environ;

namespace {

using namespace lcdrun;

// lcdsim-run's own preload library (lcdsim/run/descriptor_guard.cpp), beside
// this program as built and as installed; empty where it is missing.
std::string guardLibrary() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::filesystem::path guard = self.parent_path() / GUARD_FROM_BINDIR;
    return !error && std::filesystem::exists(guard, error) ? guard.lexically_normal().string()
                                                           : std::string();
}

// What the preload libraries need to show the command the testbed: the guard
// first, so that its calls come before umockdev's.
std::vector<std::string> commandEnvironment(const std::string& root) {
    std::vector<std::string> variables;
    const std::string guard = guardLibrary();
    std::string preload = "LD_PRELOAD=";
    if (!guard.empty()) {
        preload.append(guard).append(1, ':');
    }
    preload.append(UMOCKDEV_PRELOAD);
    for (char** variable = environ; *variable; ++variable) {
        const std::string text = *variable;
        if (text.rfind("LD_PRELOAD=", 0) == 0) {
            preload += ':';
            preload += text.substr(std::strlen("LD_PRELOAD="));
        } else if (text.rfind("UMOCKDEV_DIR=", 0) != 0) {
            variables.push_back(text);
        }
    }
    variables.push_back(preload);
    variables.push_back(std::string("UMOCKDEV_DIR=").append(root));
    return variables;
}

// umockdev 0.17 fetches the buffer of a zero-length read() or write() (SMBus
// quick's kin, which i2c-dev serves) with a null pointer, and GLib reports it;
// the call itself is served. That one report is left out.
void quietZeroLengthBuffers() {
    g_log_set_handler(
        "GLib-GIO", G_LOG_LEVEL_CRITICAL,
        [](const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer) {
            if (!g_str_has_prefix(message, "g_input_stream_read_all: assertion 'buffer != NULL'")) {
                g_log_default_handler(domain, level, message, nullptr);
            }
        },
        nullptr);
}

void say(const std::string& line) {
    std::fprintf(stderr, "lcdsim-run: %s\n", wire::printable(line).c_str());
}

// Sets up the buses, runs the command and gives its status; or lcdsim-run's own
// exit code (as a status) when the command cannot run.
int serve(const CommandLine& line, const sigset_t& original) {
    const bool defaultSocket = line.socket.empty();
    const std::string socket = defaultSocket ? wire::defaultSocketPath() : line.socket;

    std::vector<std::unique_ptr<LcdsimLink>> links;
    for (std::size_t i = 0; i < line.buses.size(); ++i) {
        auto link = std::make_unique<LcdsimLink>(socket, defaultSocket);
        if (const LinkFailure failure = link->connect(); failure.failed()) {
            say(failure.nobody
                    ? "no virtual display answers on " + socket + ": start lcdsim first"
                    : "cannot reach the virtual display on " + socket + ": " + failure.problem);
            return W_EXITCODE(1, 0);
        }
        links.push_back(std::move(link));
    }

    quietZeroLengthBuffers();
    // The testbed goes first, its handlers' calls with it, then the devices.
    std::vector<std::unique_ptr<BusDevice>> devices;
    Testbed testbed;
    const std::string standIn = adapterStandIn(socket);
    std::set<unsigned> numbers;
    for (std::size_t i = 0; i < line.buses.size(); ++i) {
        const BusOption& bus = line.buses[i];
        devices.push_back(std::make_unique<BusDevice>(*bus.kind, std::move(links[i])));
        if (std::string problem =
                testbed.addBus(bus.number, *bus.kind, devices.back()->handler(), standIn);
            !problem.empty()) {
            say(problem);
            return W_EXITCODE(1, 0);
        }
        numbers.insert(bus.number);
    }
    testbed.hideOtherAdapters(numbers);

    const Finished finished =
        runCommand(line.command, commandEnvironment(testbed.root()), original);
    if (!finished.started) {
        std::string why = line.command[0];
        why += ": ";
        why += std::strerror(finished.error);
        say(why);
        // As a shell says it: 127 for a command not found, 126 for one that cannot run.
        return W_EXITCODE(finished.error == ENOENT ? 127 : 126, 0);
    }
    return finished.status;
}

}  // namespace

int main(int argc, char* argv[]) {
    const CommandLine line = parseCommandLine({argv + 1, static_cast<std::size_t>(argc - 1)});
    switch (line.action) {
        case CommandLine::Action::help:
            std::fputs(helpText(wire::defaultSocketPath()).c_str(), stdout);
            return 0;
        case CommandLine::Action::version:
            std::printf("lcdsim-run %s\n", LCDSIM_VERSION);
            return 0;
        case CommandLine::Action::usageError:
            say(line.problem);
            return 2;
        case CommandLine::Action::run:
            break;
    }
    // Before any thread starts: the signals come to the wait for the command.
    sigset_t original;
    const sigset_t waited = signalsWaitedFor();
    pthread_sigmask(SIG_BLOCK, &waited, &original);
    endAs(serve(line, original));
}
