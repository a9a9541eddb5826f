// What the probe found, as plain values: every bus the library would search
// and what each device on it was taken for, the wiring of each module, the
// library's own choice, and the test of the chosen display when asked.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "morvane/finding/discovery.h"
#include "morvane/finding/settings.h"
#include "morvane/kinds/board_detection.h"
#include "probe/display_test.h"
#include "probe/recording_bus.h"

namespace probe {

// How long the probe may spend probing in all, failures aside: every device,
// not one search's few.
inline constexpr std::chrono::milliseconds kProbeTime{10000};

struct Asked {
    bool outside = false;  // --all
    bool test = false;     // --test
};

struct Findings {
    morvane::Settings settings;
    morvane::BusesLookedAt buses;
    // By bus and address, each module's board as found by reading back.
    std::map<std::pair<std::string, std::uint8_t>, morvane::Detection> wirings;
    morvane::SearchResult choice;  // what the library would take; its bus kept
    std::optional<DisplayTest> test;
    std::shared_ptr<Written> written = std::make_shared<Written>();
};

// settings: the library's, as testlcd's LCD_Init(112) reads them.
Findings probeTheBuses(const morvane::Settings& settings, const Asked& asked);

// The exit status: 0 a display found, 1 none, 3 the test found a fault.
int exitStatus(const Findings& findings);

}  // namespace probe
