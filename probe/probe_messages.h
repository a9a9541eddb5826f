// Every line morvane-probe says in plain text, worded from what it found.
#pragma once

#include <string>
#include <vector>

#include "probe/findings.h"

namespace probe::messages {

// The whole report: the buses and their devices, the choice, the test and its advice.
std::vector<std::string> report(const Findings& findings);

// For --help, and after a bad argument.
std::string usage();
std::string help();

// The advice the test's evidence points to, each a line.
std::vector<std::string> advice(const Findings& findings);

// What a device was written, in short: "nothing", "00, 0a, 02", "42 transactions".
std::string written(const Findings& findings, const std::string& device, std::uint8_t address,
                    bool display);

// What the device at an address was taken for, in a few words.
std::string takenFor(const Findings& findings, const std::string& device,
                     const morvane::TakenAddress& taken);

// The one line on the library's choice.
std::string choice(const Findings& findings);

// Why an adapter is not searched.
std::string builtInReason();
std::string behindTheSocketReason();

// The test, line by line.
std::vector<std::string> test(const DisplayTest& test);

}  // namespace probe::messages
