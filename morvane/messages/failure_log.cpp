#include "morvane/messages/failure_log.h"

#include "morvane/messages/say.h"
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
    say(said.c_str());
    last_ = said;
}

}  // namespace morvane
