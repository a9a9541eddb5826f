// A stand-in for the five display operations that records each call.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace recording {

struct Call {
    std::string operation;
    std::int64_t number = 0;  // the integer or flag argument
    std::string text;         // LCD_Print's bytes
    bool operator==(const Call&) const = default;
};

inline void PrintTo(const Call& call, std::ostream* os) {
    *os << call.operation << "("
        << (call.operation == "LCD_Print" ? call.text : std::to_string(call.number)) << ")";
}

std::vector<Call>& calls();
// Runs at each call, after it is recorded; may throw to play a failing driver.
std::function<void(const Call&)>& onCall();

}  // namespace recording
