// Runs jobs one after another on a thread of its own, as an adapter serves one
// transfer at a time: a slow bus (a stuck one, a paced lcdsim) holds up only
// its own callers.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace lcdrun {

class SerialWorker {
public:
    SerialWorker() : thread_([this](std::stop_token stop) { serve(stop); }) {}
    // Ends after the job under way; those still waiting are dropped.
    ~SerialWorker() {
        thread_.request_stop();
        ready_.notify_all();
    }
    SerialWorker(const SerialWorker&) = delete;
    SerialWorker& operator=(const SerialWorker&) = delete;

    void post(std::function<void()> job) {
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back(std::move(job));
        }
        ready_.notify_one();
    }

private:
    void serve(std::stop_token stop) {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(mutex_);
                ready_.wait(lock, stop, [this] { return !jobs_.empty(); });
                if (stop.stop_requested()) {
                    return;
                }
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            job();
        }
    }

    std::mutex mutex_;
    std::condition_variable_any ready_;
    std::deque<std::function<void()>> jobs_;
    std::jthread thread_;  // last: it starts once the rest is there
};

}  // namespace lcdrun
