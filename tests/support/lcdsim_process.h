// An lcdsim started as a child process on a socket of its own, for benchmarks:
// stopped and continued at will, its --dump read as it comes, each frame with
// the time it arrived.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

struct Frame {
    std::vector<std::string> rows;  // each between its |
    std::string cursor;             // the line after the rows, without "cursor "
    std::chrono::steady_clock::time_point arrived;
};

class LcdsimProcess {
public:
    // Waits until it answers. With dump, its frames are kept.
    LcdsimProcess(const std::string& lcdsim, std::string socket, std::vector<std::string> options,
                  bool dump = false);
    ~LcdsimProcess();
    LcdsimProcess(const LcdsimProcess&) = delete;
    LcdsimProcess& operator=(const LcdsimProcess&) = delete;

    const std::string& socket() const { return socket_; }
    pid_t pid() const { return pid_; }
    void stop();
    void resume();

    // The first frame after `after` that matches, waiting for it up to limit.
    std::optional<Frame> waitForFrame(const std::function<bool(const Frame&)>& matches,
                                      std::chrono::steady_clock::time_point after,
                                      std::chrono::milliseconds limit);

private:
    void readDump(int fd);

    std::string socket_;
    pid_t pid_ = -1;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<Frame> frames_;
    std::thread reader_;
};

}  // namespace testing_support
