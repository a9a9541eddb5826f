#include "stderr_capture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "eventually.h"

namespace testing_support {

StderrCapture::StderrCapture() {
    std::string pattern = (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
    pattern += "/stderr-XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        throw std::runtime_error("no file to capture stderr in");
    }
    path_ = pattern;
    std::fflush(stderr);
    saved_ = ::dup(STDERR_FILENO);
    ::dup2(fd, STDERR_FILENO);
    ::close(fd);
}

StderrCapture::~StderrCapture() {
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    ::unlink(path_.c_str());
}

std::string StderrCapture::text() const {
    std::fflush(stderr);
    std::ifstream file(path_);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string StderrCapture::once(const std::string& expected) const {
    std::string said;
    eventually([&] { return (said = text()) == expected; });
    return said;
}

std::string StderrCapture::onceHolding(const std::string& part) const {
    std::string said;
    eventually([&] { return (said = text()).find(part) != std::string::npos; });
    return said;
}

}  // namespace testing_support
