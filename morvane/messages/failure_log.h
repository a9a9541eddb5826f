// Says each failure once (morvane/messages/say.h), however many calls run into it.
#pragma once

#include <string>
#include <vector>

namespace morvane {

class FailureLog {
public:
    void report(const std::string& line) { report(std::vector<std::string>{line}); }
    // Lines that belong together: said again only when any of them changes.
    void report(const std::vector<std::string>& lines);
    // The bus works again: the next failure is news.
    void clear() { last_.clear(); }

private:
    std::string last_;
};

}  // namespace morvane
