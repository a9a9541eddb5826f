#include "morvane/failure_log.h"

#include <cstdio>

#include "wire/printable.h"

namespace morvane {

void FailureLog::report(const std::string& line) {
    if (line == last_) {
        return;
    }
    std::fprintf(stderr, "morvane: %s\n", wire::printable(line).c_str());
    last_ = line;
}

}  // namespace morvane
