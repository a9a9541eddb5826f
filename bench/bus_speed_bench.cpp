// lcdsim --bus-speed against the wire time it keeps: starts lcdsim (beside this
// program, or the one named) at 100 kHz unless told otherwise, and one without
// --bus-speed; sends N transactions of each kind one after another, and prints
// the measured time of one beside the computed wire time and the unpaced round
// trip; then two clients at once, who share the wire. Prints a table; asserts nothing.
//   bus_speed_bench [LCDSIM [HZ [N]]]
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "lcdsim/core/wire_time.h"
#include "temp_dir.h"
#include "wire/framing.h"
#include "wire/unique_fd.h"

namespace {

namespace framing = wire::framing;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

wire::UniqueFd connectTo(const std::string& path) {
    sockaddr_un peer{};
    peer.sun_family = AF_UNIX;
    std::strncpy(peer.sun_path, path.c_str(), sizeof peer.sun_path - 1);
    wire::UniqueFd fd{::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0)};
    if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&peer), sizeof peer) < 0) {
        return wire::UniqueFd{};
    }
    return fd;
}

// Sends request n times, each after the answer to the one before; returns the
// answer and each transaction's time.
std::vector<double> transact(const std::string& socket, const Bytes& request, int n,
                             Bytes& answer) {
    const wire::UniqueFd fd = connectTo(socket);
    std::vector<double> micros;
    answer.resize(framing::kMaxAnswer);
    for (int i = 0; i < n; ++i) {
        const auto began = Clock::now();
        ::send(fd.get(), request.data(), request.size(), MSG_NOSIGNAL);
        const ssize_t got = ::recv(fd.get(), answer.data(), answer.size(), 0);
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - began).count());
        if (got <= 0) {
            std::fprintf(stderr, "bus_speed_bench: no answer\n");
            std::exit(1);
        }
        answer.resize(static_cast<std::size_t>(got));
    }
    return micros;
}

// lcdsim on socket, at hz (0: no --bus-speed), with a device at 0x50; returns
// once it answers.
pid_t start(const std::string& lcdsim, const std::string& socket, std::uint32_t hz) {
    const std::string speed = std::to_string(hz);
    std::vector<const char*> arguments = {lcdsim.c_str(), "--no-window",    "--socket",
                                          socket.c_str(), "--extra-device", "0x50"};
    if (hz > 0) {
        arguments.insert(arguments.end(), {"--bus-speed", speed.c_str()});
    }
    arguments.push_back(nullptr);
    pid_t simulator;
    if (posix_spawn(&simulator, lcdsim.c_str(), nullptr, nullptr,
                    const_cast<char* const*>(arguments.data()), environ) != 0) {
        std::perror("bus_speed_bench: lcdsim");
        std::exit(1);
    }
    while (!connectTo(socket)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return simulator;
}

double mean(const std::vector<double>& values) {
    double sum = 0;
    for (const double value : values) {
        sum += value;
    }
    return sum / static_cast<double>(values.size());
}

double wireMicros(const Bytes& request, const Bytes& answer, std::uint32_t hz) {
    return std::chrono::duration<double, std::micro>(
               wire::wireTime(lcd::wireClocks(request, answer), hz))
        .count();
}

}  // namespace

int main(int argc, char** argv) {
    const std::string lcdsim =
        argc > 1
            ? argv[1]
            : (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "lcdsim").string();
    const auto hz = static_cast<std::uint32_t>(argc > 2 ? std::atol(argv[2]) : 100'000);
    const int n = argc > 3 ? std::atoi(argv[3]) : 500;

    testing_support::TempDir dir;
    const std::string paced = dir.file("paced.sock");
    const std::string unpaced = dir.file("unpaced.sock");
    const pid_t simulators[] = {start(lcdsim, paced, hz), start(lcdsim, unpaced, 0)};

    struct Kind {
        const char* name;
        Bytes request;
    };
    const auto read8 = framing::readRequest(0x50, 8);
    const Kind kinds[] = {
        {"write 1 byte", {framing::writeHeader(0x50), 0x00}},
        {"write 3 bytes (a nibble)", {framing::writeHeader(0x50), 0x0C, 0x08, 0x0C}},
        {"write 32 bytes", Bytes(33, framing::writeHeader(0x50))},
        {"read 8 bytes", Bytes(read8.begin(), read8.end())},
        {"nobody at 0x51", {framing::writeHeader(0x51), 0x00}},
    };
    std::printf("lcdsim --bus-speed %u, %d transactions of each kind, one after another\n\n", hz,
                n);
    std::printf("%-26s %9s %9s %9s %9s %9s %12s\n", "transaction", "wire us", "mean us", "median",
                "max us", "late us", "unpaced us");
    for (const Kind& kind : kinds) {
        Bytes answer;
        std::vector<double> micros = transact(paced, kind.request, n, answer);
        const double wire = wireMicros(kind.request, answer, hz);
        const double unpacedMean = mean(transact(unpaced, kind.request, n, answer));
        std::sort(micros.begin(), micros.end());
        std::printf("%-26s %9.1f %9.1f %9.1f %9.1f %9.1f %12.1f\n", kind.name, wire, mean(micros),
                    micros[micros.size() / 2], micros.back(), mean(micros) - wire, unpacedMean);
    }

    // Two clients at once: the wire is shared, so together they take the sum.
    const Kind& shared = kinds[2];
    Bytes answer;
    const auto began = Clock::now();
    std::thread other([&] {
        Bytes otherAnswer;
        transact(paced, shared.request, n, otherAnswer);
    });
    transact(paced, shared.request, n, answer);
    other.join();
    const double wall = std::chrono::duration<double, std::micro>(Clock::now() - began).count();
    std::printf("\ntwo clients, %d x \"%s\" each: %.0f us, on the wire %.0f us\n", n, shared.name,
                wall, 2 * n * wireMicros(shared.request, answer, hz));
    std::printf(
        "wire us: (1 + bytes) x 9 clocks + start and stop; late us: mean minus wire; unpaced "
        "us: the same transaction's round trip without --bus-speed\n");

    for (const pid_t simulator : simulators) {
        ::kill(simulator, SIGTERM);
        ::waitpid(simulator, nullptr, 0);
    }
    return 0;
}
