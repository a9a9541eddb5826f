// What this process writes on stderr, from any of its threads, kept in a file
// for as long as the capture lives, and readable while it is being written.
#pragma once

#include <string>

namespace testing_support {

class StderrCapture {
public:
    StderrCapture();
    ~StderrCapture();  // stderr is as it was before
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    // Everything written so far.
    std::string text() const;
    // Waits, up to the generous limit, until the text is expected; returns the text then.
    std::string once(const std::string& expected) const;
    // Waits, up to the generous limit, until the text holds part; returns the text then.
    std::string onceHolding(const std::string& part) const;

private:
    std::string path_;
    int saved_ = -1;
};

}  // namespace testing_support
