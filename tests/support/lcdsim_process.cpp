#include "lcdsim_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testing_support {

using namespace std::chrono_literals;

LcdsimProcess::LcdsimProcess(const std::string& lcdsim, std::string socket,
                             std::vector<std::string> options, bool dump)
    : socket_(std::move(socket)) {
    const std::string log = socket_ + ".log";
    std::vector<std::string> args{lcdsim, "--socket", socket_};
    if (dump) {
        args.push_back("--dump");
    }
    args.insert(args.end(), options.begin(), options.end());
    int out[2] = {-1, -1};
    if (dump && ::pipe2(out, O_CLOEXEC) < 0) {
        throw std::runtime_error("lcdsim: no pipe for its dump");
    }
    pid_ = ::fork();
    if (pid_ == 0) {
        std::vector<char*> argv;
        for (std::string& a : args) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        const int err = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (err < 0 || ::dup2(err, STDERR_FILENO) < 0 || (dump && ::dup2(out[1], 1) < 0)) {
            ::_exit(127);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    if (dump) {
        ::close(out[1]);
        reader_ = std::thread([this, fd = out[0]] { readDump(fd); });
    }
    // It answers once it says where.
    for (int i = 0; i < 400; ++i) {
        std::ifstream said(log);
        std::stringstream text;
        text << said.rdbuf();
        if (text.str().find("answers on") != std::string::npos) {
            return;
        }
        if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
            break;
        }
        std::this_thread::sleep_for(25ms);
    }
    throw std::runtime_error("lcdsim did not start on " + socket_);
}

LcdsimProcess::~LcdsimProcess() {
    ::kill(pid_, SIGCONT);
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    if (reader_.joinable()) {
        reader_.join();  // the dump ends with lcdsim
    }
    std::remove((socket_ + ".log").c_str());
}

void LcdsimProcess::stop() {
    ::kill(pid_, SIGSTOP);
}

void LcdsimProcess::resume() {
    ::kill(pid_, SIGCONT);
}

// A frame: its rows "|...|", then "cursor ...", then an empty line.
void LcdsimProcess::readDump(int fd) {
    std::string pending;
    Frame frame;
    char buffer[65536];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) != 0;) {
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        pending.append(buffer, static_cast<std::size_t>(got));
        const auto now = std::chrono::steady_clock::now();
        std::size_t start = 0;
        for (std::size_t end; (end = pending.find('\n', start)) != std::string::npos;
             start = end + 1) {
            const std::string line = pending.substr(start, end - start);
            if (line.size() >= 2 && line.front() == '|' && line.back() == '|') {
                frame.rows.push_back(line.substr(1, line.size() - 2));
            } else if (line.rfind("cursor ", 0) == 0) {
                frame.cursor = line.substr(7);
            } else if (line.empty() && !frame.rows.empty()) {
                frame.arrived = now;
                std::lock_guard lock(mutex_);
                frames_.push_back(std::move(frame));
                frame = {};
                arrived_.notify_all();
            }
        }
        pending.erase(0, start);
    }
    ::close(fd);
}

std::optional<Frame> LcdsimProcess::waitForFrame(const std::function<bool(const Frame&)>& matches,
                                                 std::chrono::steady_clock::time_point after,
                                                 std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::unique_lock lock(mutex_);
    std::size_t looked = 0;
    for (;;) {
        for (; looked < frames_.size(); ++looked) {
            const Frame& frame = frames_[looked];
            if (frame.arrived >= after && matches(frame)) {
                return frame;
            }
        }
        if (arrived_.wait_until(lock, deadline) == std::cv_status::timeout &&
            looked == frames_.size()) {
            return std::nullopt;
        }
    }
}

}  // namespace testing_support
