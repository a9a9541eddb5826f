// Says each failure once on stderr, however many calls run into it.
#pragma once

#include <string>

namespace morvane {

class FailureLog {
public:
    void report(const std::string& line);
    // The bus works again: the next failure is news.
    void clear() { last_.clear(); }

private:
    std::string last_;
};

}  // namespace morvane
