#include "morvane/display/print_plan.h"

namespace morvane {

namespace {

// Each character's address, and whether its cell must be written. The text is
// compared with the shadow as the print found it: a cell the print reaches a
// second time (a text longer than the cells) is written each time after the
// first, as it is sent.
struct Cell {
    std::uint8_t address;
    bool changes;
};

std::vector<Cell> cellsOf(const Shadow& shadow, std::string_view text, bool skipping,
                          Reached& reached) {
    std::vector<Cell> cells;
    cells.reserve(text.size() + 1);
    std::uint8_t address = shadow.counter();
    for (const char c : text) {
        const bool same = skipping && !reached[address] && shadow.known(address) &&
                          shadow.at(address) == static_cast<std::uint8_t>(c);
        cells.push_back({address, !same});
        reached[address] = true;
        address = shadow.after(address);
    }
    cells.push_back({address, true});  // where the whole text leaves the counter
    return cells;
}

}  // namespace

PrintPlan planPrint(const Shadow& shadow, std::string_view text, const Link::Costs& costs,
                    bool counterKnown, bool skipping, const Reached& reached) {
    PrintPlan plan;
    plan.reached = reached;
    const std::vector<Cell> cells = cellsOf(shadow, text, skipping, plan.reached);
    const std::size_t end = text.size();
    // Where the controller's counter is, as this plan leaves it so far.
    std::optional<std::uint8_t> at;
    if (counterKnown) {
        at = shadow.counter();
    }
    const auto write = [&](std::size_t from, std::size_t to) {
        if (at != cells[from].address) {
            plan.runs.push_back({cells[from].address, from, 0});
        } else if (plan.runs.empty() || plan.runs.back().from + plan.runs.back().length != from) {
            plan.runs.push_back({std::nullopt, from, 0});
        }
        plan.runs.back().length += to - from;
        at = cells[to].address;
    };
    for (std::size_t i = 0; i < end;) {
        if (cells[i].changes) {
            write(i, i + 1);
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < end && !cells[j].changes) {
            ++j;
        }
        // Written, the run costs its characters; skipped, an address set and,
        // unless the text ends there, the way back to data. Where the counter
        // must be set anyway, skipping costs nothing more.
        const std::size_t written = (j - i) * costs.character;
        const std::size_t skipped = costs.instruction + (j < end ? costs.backToData : 0);
        if (at == cells[i].address && written <= skipped) {
            write(i, j);
        }
        i = j;
    }
    if (at != cells[end].address) {
        plan.endAt = cells[end].address;
    }
    return plan;
}

}  // namespace morvane
