#include "morvane/finding/connection.h"

#include <algorithm>
#include <utility>

#include "morvane/kinds/backlight_chip.h"
#include "morvane/kinds/hd44780_controller.h"
#include "morvane/messages/messages.h"

namespace morvane {

Connection::Reach Connection::reach(const Settings& settings, bool asked, FailureLog& log,
                                    const Wait& wait) {
    if (bus_) {
        return Reach::anew;
    }
    const auto now = Clock::now();
    if (!asked && searchFailedAt_ && now - *searchFailedAt_ < kSearchInterval) {
        return Reach::failed;
    }
    SearchResult search = finder_(settings);
    // How the display was found, and what stopped it: one group, said once
    // however many presses run into it.
    std::vector<std::string> said = messages::search(search);
    if (!search.bus) {
        searchFailedAt_ = now;
        // Not a start-up's failure: only its own road is worth a word.
        if (lost_) {
            said = messages::wentAway(lost_->device, lost_->adapterName, lost_->address, search,
                                      kSearchInterval);
            lost_->said = true;
        }
        log.report(said);
        return Reach::failed;
    }
    searchFailedAt_.reset();
    bus_ = std::move(search.bus);
    address_ = search.address;
    kind_ = search.kind;
    backlightChip_ = search.backlightChip;
    if (const std::optional<Reached> parents = std::exchange(parents_, std::nullopt);
        parents && bus_->device() == device_ && address_ == parents->address &&
        kind_ == parents->kind) {
        if (!said.empty()) {
            log.report(said);
        }
        board_ = parents->board;
        link_ = kind_->link(*bus_, address_, board_);
        readsBack_ = parents->readsBack;
        inUse_ = true;
        return Reach::asParentLeft;
    }
    hold(log);
    const Detection detection = detectBoard(*bus_, address_, *kind_, settings, wait);
    if (detection.result && detection.disagreement == Disagreement::otherKind) {
        // Another chip's wiring would drive this one's inputs (a plate's buttons) as outputs.
        said.push_back(messages::otherKindRefused(detection, *bus_, address_));
        log.report(said);
        lose(log);
        return Reach::failed;
    }
    BusResult setUpResult = detection.result;
    if (setUpResult) {
        if (std::string line =
                messages::board(detection, settings, *bus_, address_, backlightChip_);
            !line.empty()) {
            said.push_back(line);
        }
        setUpResult = setUp(detection.board);
    }
    if (!setUpResult) {
        said.push_back(messages::busFailure(setUpResult.error));
    } else if (lost_ && lost_->said && lost_->address == address_) {
        said.push_back(messages::answersAgain(*bus_, address_));
    }
    if (!said.empty()) {
        log.report(said);
    }
    if (!setUpResult) {
        lose(log);
        return Reach::failed;
    }
    lost_.reset();
    inUse_ = true;
    {
        std::lock_guard lock(keptMutex_);
        device_ = bus_->device();
        adapterName_ = bus_->name();
    }
    readsBack_ = detection.readsBack && link_->reader();
    return Reach::anew;
}

std::optional<Connection::Reached> Connection::module() const {
    if (!bus_) {
        return std::nullopt;
    }
    return Reached{address_, kind_, board_, readsBack_};
}

// The link for the board found, which makes the board ready; a backlight chip
// beside the controller is lit white.
BusResult Connection::setUp(const wire::Board& board) {
    board_ = board;
    link_ = kind_->link(*bus_, address_, board);
    if (BusResult ready = link_->setUp(); !ready) {
        return ready;
    }
    return backlightChip_ ? lightWhite(*bus_, *backlightChip_) : BusResult{};
}

BusResult Connection::setUpAgain() {
    return setUp(board_);
}

void Connection::lose(FailureLog& log) {
    sayNotes(log);
    if (bus_ && inUse_) {
        lost_ = Lost{bus_->device(), bus_->name(), address_};
    }
    std::optional<Lost> lost = std::move(lost_);
    drop();
    lost_ = std::move(lost);
    lostAt_ = Clock::now();
}

void Connection::drop() {
    held_.reset();
    lastCount_.reset();
    link_.reset();
    bus_.reset();
    parents_.reset();
    inUse_ = false;
    lost_.reset();
}

void Connection::hold(FailureLog& log) {
    if (held_ || !bus_) {
        return;
    }
    held_.emplace(*bus_, address_);
    metAnother_ = metAnother_ || held_->contended();
    // This program's own units raise the count by one each; a count not known
    // (no lock file, another user's) might hide anybody.
    const std::optional<std::uint64_t> count = held_->count();
    if (!count || !lastCount_ || *count != *lastCount_ + 1) {
        othersHeld_ = true;
    }
    lastCount_ = count;
    if (!held_->waitedOut()) {
        heldBackSaid_ = false;
    } else if (!std::exchange(heldBackSaid_, true)) {
        log.report(messages::heldBack(*bus_, address_, kExclusionLimit));
    }
}

Connection::Clock::time_point Connection::searchDueAt() const {
    const auto since = std::max(searchFailedAt_.value_or(Clock::time_point{}),
                                lostAt_.value_or(Clock::time_point{}));
    return since + kSearchInterval;
}

const Controller& Connection::controller() const {
    return kind_ ? kind_->controller() : hd44780();
}

void Connection::sayNotes(FailureLog& log) {
    if (!bus_) {
        return;
    }
    if (const std::optional<std::size_t> limit = bus_->takeLearnedLimit()) {
        log.report(messages::lengthLimit(*bus_, *limit));
    }
}

}  // namespace morvane
