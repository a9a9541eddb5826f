// What a print sends: only the characters that change a cell, where moving the
// counter past the others costs fewer bytes on the link than writing them,
// decided for each run of unchanged cells; the counter left where writing the
// whole text leaves it.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "morvane/display/shadow.h"
#include "morvane/kinds/link.h"

namespace morvane {

// The cells a print has reached so far, over its pieces.
using Reached = std::bitset<128>;

struct PrintPlan {
    // Characters from..from+length of the text, written one after the other,
    // after an address set to moveTo where there is one.
    struct Run {
        std::optional<std::uint8_t> moveTo;
        std::size_t from = 0;
        std::size_t length = 0;
    };
    std::vector<Run> runs;
    // The last address set, where the text's last characters were skipped.
    std::optional<std::uint8_t> endAt;
    Reached reached;  // by the print, this text included
};

// The plan for text (a print, or its next piece) written from shadow's counter,
// against what shadow holds: cells it does not know are written, and so are
// cells the print reached before (a text longer than the cells). counterKnown:
// the controller's counter is where shadow's is; otherwise the first write sets
// it. skipping: an address set lands where counting from an earlier cell would
// (Controller); without it every character is written.
PrintPlan planPrint(const Shadow& shadow, std::string_view text, const Link::Costs& costs,
                    bool counterKnown, bool skipping, const Reached& reached = {});

}  // namespace morvane
