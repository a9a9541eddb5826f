// The findings as one JSON document, for scripts: the adapters, each with its
// devices (address, kind, wiring, what was written to it), the choice, the test.
#pragma once

#include <string>

#include "probe/findings.h"

namespace probe {

std::string jsonReport(const Findings& findings);

}  // namespace probe
