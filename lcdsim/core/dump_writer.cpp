#include "lcdsim/core/dump_writer.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace lcd {

namespace {

// A pipe or a terminal, reopened: a description of this process's own, where
// O_NONBLOCK touches nobody else. Files and devices that are not terminals never
// make a writer wait for a reader.
wire::UniqueFd reopenedWithoutWaiting(int out, const struct stat& info) {
    if (!S_ISFIFO(info.st_mode) && !::isatty(out)) {
        return wire::UniqueFd{};
    }
    const std::string path = "/proc/self/fd/" + std::to_string(out);
    return wire::UniqueFd{::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
}

}  // namespace

DumpWriter::DumpWriter(int out) : out_(out) {
    struct stat info {};
    if (::fstat(out, &info) == 0) {
        socket_ = S_ISSOCK(info.st_mode);  // a socket takes a write that never waits
        own_ = reopenedWithoutWaiting(out, info);
    }
}

int DumpWriter::fd() const {
    return own_ ? own_.get() : out_;
}

DumpWriter::State DumpWriter::write(std::string frame) {
    if (gone_) {
        return State::gone;
    }
    if (written_ < writing_.size()) {
        skipped_ = skipped_ || latest_.has_value();
        latest_ = std::move(frame);
        return State::waiting;
    }
    writing_ = std::move(frame);
    written_ = 0;
    return resume();
}

DumpWriter::State DumpWriter::resume() {
    while (!gone_) {
        if (written_ == writing_.size()) {
            if (!latest_) {
                return State::written;
            }
            writing_ = std::move(*latest_);
            latest_.reset();
            written_ = 0;
        }
        const char* data = writing_.data() + written_;
        const std::size_t size = writing_.size() - written_;
        const ssize_t done = socket_ ? ::send(fd(), data, size, MSG_DONTWAIT | MSG_NOSIGNAL)
                                     : ::write(fd(), data, size);
        if (done >= 0) {
            written_ += static_cast<std::size_t>(done);
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            return State::waiting;
        } else if (errno != EINTR) {
            gone_ = true;
        }
    }
    return State::gone;
}

}  // namespace lcd
