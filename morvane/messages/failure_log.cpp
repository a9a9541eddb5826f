#include "morvane/messages/failure_log.h"

#include <cstdio>

#include "wire/printable.h"

namespace morvane {

void FailureLog::report(const std::vector<std::string>& lines) {
    std::string said;
    for (const std::string& line : lines) {
        said += "morvane: " + wire::printable(line) + "\n";
    }
    if (said == last_) {
        return;
    }
    std::fputs(said.c_str(), stderr);
    last_ = said;
}

}  // namespace morvane
