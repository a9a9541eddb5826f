#include "failure_log.h"

#include <cstdio>

namespace morvane {

void FailureLog::report(const std::string& line) {
    if (line == last_) {
        return;
    }
    std::fprintf(stderr, "morvane: %s\n", line.c_str());
    last_ = line;
}

}  // namespace morvane
