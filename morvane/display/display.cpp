#include "morvane/display/display.h"

#include <algorithm>
#include <thread>
#include <utility>

#include "morvane/display/print_plan.h"
#include "morvane/messages/messages.h"

namespace morvane {

using namespace std::chrono_literals;

Display::Display(Finder finder, ForkCopy kept)
    : settings_(std::move(kept.settings)),
      shadow_(kept.shadow),
      connection_(std::move(finder), std::move(kept.device), std::move(kept.adapterName),
                  std::move(kept.reached)) {}

void Display::init(const Settings& settings) {
    const Unit unit{connection_};
    if (!settings.problems.empty()) {
        log_.report(messages::settingProblems(settings.problems));
    }
    connection_.drop();
    {
        std::lock_guard lock(keptMutex_);
        settings_.reset();
        shadow_.initialise();
        // An address every device hears (the general call) or one kept for the
        // bus itself is never written to.
        if (settings.addressUsable) {
            settings_ = settings;
        }
    }
    if (settings_) {
        reachBus(true);
    }
    connection_.sayNotes(log_);
}

void Display::clear() {
    const Unit unit{connection_};
    perform([&] { return connection_.controller().clear(connection_.link()); });
    changeShadow([](Shadow& s) { s.clear(); });
}

void Display::moveTo(std::uint8_t address) {
    const Unit unit{connection_};
    perform([&] {
        connection_.controller().moveTo(connection_.link(), address);
        return 0us;
    });
    changeShadow([&](Shadow& s) { s.moveTo(address); });
}

// Piece by piece, each as many characters as kPieceBytes holds; what the
// display should show follows each piece, sent or not. Only the cells a piece
// changes are sent, where skipping the others costs less (print_plan.h). On a
// display another program uses too, it may have moved the counter since this
// one's last call: the print then starts from where this program left it.
void Display::print(std::string_view text, const Stop& stop) {
    const Unit unit{connection_};
    bool first = true;
    Reached reached;
    while (!text.empty()) {
        if (stop && stop(text.size())) {
            return;
        }
        std::size_t piece = text.size();  // all of it, where there is no bus
        Reached reachedAfter = reached;
        perform([&] {
            Link& link = connection_.link();
            const Controller& controller = connection_.controller();
            piece = std::min(text.size(), link.dataFitting(kPieceBytes));
            const std::string_view sent = text.substr(0, piece);
            const bool counterKnown = !(first && (shared_ || connection_.metAnother()));
            const PrintPlan plan = planPrint(shadow_, sent, link.costs(), counterKnown,
                                             controller.addressesAsCounted(), reached);
            reachedAfter = plan.reached;
            for (const PrintPlan::Run& run : plan.runs) {
                if (run.moveTo) {
                    controller.moveTo(link, *run.moveTo);
                }
                for (const char c : sent.substr(run.from, run.length)) {
                    link.data(static_cast<std::uint8_t>(c));
                }
            }
            if (plan.endAt) {
                controller.moveTo(link, *plan.endAt);
            }
            return 0us;
        });
        first = false;
        reached = reachedAfter;
        changeShadow([&](Shadow& s) {
            for (const char c : text.substr(0, piece)) {
                s.write(static_cast<std::uint8_t>(c));
            }
        });
        text.remove_prefix(piece);
    }
}

void Display::cursor(bool on) {
    const Unit unit{connection_};
    perform([&] {
        connection_.controller().cursor(connection_.link(), on);
        return 0us;
    });
    changeShadow([&](Shadow& s) { s.cursor(on); });
}

void Display::forgetIfOthersHeld() {
    if (connection_.takeOthersHeld()) {
        changeShadow([](Shadow& s) { s.forget(); });
    }
}

void Display::changeShadow(const std::function<void(Shadow&)>& change) {
    std::lock_guard lock(keptMutex_);
    change(shadow_);
}

Display::ForkCopy Display::kept() const {
    std::scoped_lock lock(keptMutex_, connection_.keptMutex());
    return keptWhileLocked();
}

void Display::lockKept() {
    keptMutex_.lock();
    connection_.keptMutex().lock();
}

void Display::unlockKept() {
    connection_.keptMutex().unlock();
    keptMutex_.unlock();
}

Display::ForkCopy Display::keptWhileLocked() const {
    return {settings_, shadow_, connection_.device(), connection_.adapterName(), {}};
}

// A display that went away (lcdsim restarted, an adapter plugged in again) is
// found gone only by the operation that tries it. Reaching it anew initialises
// the module and writes back what it should show; the operation then goes to
// the display that is there now, instead of being lost.
bool Display::perform(const std::function<std::chrono::microseconds()>& build) {
    if (!reachBus()) {
        return false;
    }
    connection_.hold(log_);
    forgetIfOthersHeld();
    BusResult sent = transmit(build());
    if (sent.status == BusStatus::gone) {
        if (!reachBus()) {
            return true;  // it said why
        }
        sent = transmit(build());
    }
    if (!sent) {
        log_.report(messages::busFailure(sent.error));
    }
    connection_.sayNotes(log_);
    return true;
}

// A bus reached anew may have a module that was never initialised, or was
// power-cycled while we could not reach it: initialise before anything else,
// then show what the display should.
bool Display::reachBus(bool asked) {
    if (connection_.reached()) {
        return true;
    }
    if (!settings_) {
        return false;
    }
    const Connection::Reach reach =
        connection_.reach(*settings_, asked, log_, [this](std::chrono::microseconds time) {
            readyAt_ = Clock::now() + time;
            payOwedWait();
        });
    if (reach == Connection::Reach::failed) {
        return false;
    }
    forgetIfOthersHeld();
    if (reach == Connection::Reach::asParentLeft) {
        readyAt_ =
            Clock::now() + connection_.controller().longestWait();  // the parent's may be owed
        heal_.shown(*settings_);
        return true;
    }
    if (const BusResult initialised = initialise(connection_.readsBack()); !initialised) {
        log_.report(messages::busFailure(initialised.error));
        return false;
    }
    if (!shadow_.initial()) {
        shadow_.restore(connection_.link(), connection_.controller());
        if (const BusResult restored = transmit(0us); !restored) {
            log_.report(messages::busFailure(restored.error));
            return false;
        }
        changeShadow([](Shadow& s) { s.shown(); });
    }
    othersShown_ = false;
    heal_.shown(*settings_);
    return true;
}

// A write refused for its length never reached the pins; still, an
// initialisation that met one is done again whole, so that nothing half-sent stays.
BusResult Display::initialise(bool readBack) {
    const int refusals = connection_.bus().refusals();
    BusResult result = initialiseOnce(readBack);
    if (result && connection_.bus().refusals() != refusals) {
        result = initialiseOnce(readBack);
    }
    return result;
}

BusResult Display::initialiseOnce(bool readBack) {
    return connection_.controller().initialise(
        connection_.link(), readBack, *settings_,
        [this](std::chrono::microseconds settle) { return transmit(settle); });
}

BusResult Display::transmit(std::chrono::microseconds settle) {
    payOwedWait();
    BusResult result = connection_.link().flush();
    if (!result) {
        connection_.lose(log_);
        return result;
    }
    log_.clear();
    readyAt_ = Clock::now() + settle;
    return result;
}

void Display::payOwedWait() {
    const auto now = Clock::now();
    if (now < readyAt_) {
        std::this_thread::sleep_until(readyAt_);
        waited_ += Clock::now() - now;
    }
}

// A display that could not be reached is looked for again as often as an
// operation would look; one that is reached is checked or written again as
// the heal says.
std::optional<Display::Clock::time_point> Display::idleWorkAt() const {
    if (!settings_) {
        return std::nullopt;
    }
    if (!connection_.reached()) {
        return connection_.searchDueAt();
    }
    return heal_.dueAt(*settings_, connection_.readsBack());
}

void Display::idle() {
    if (!settings_) {
        return;
    }
    const Unit unit{connection_};
    if (!connection_.reached()) {
        if (Clock::now() >= connection_.searchDueAt()) {
            reachBus(true);
            connection_.sayNotes(log_);
        }
        return;
    }
    const IdleWork due = heal_.due(*settings_, connection_.readsBack());
    if (due != IdleWork::none) {
        connection_.hold(log_);
        forgetIfOthersHeld();
    }
    switch (due) {
        case IdleWork::showAgain:
            showAgain();
            break;
        case IdleWork::check:
            check();
            break;
        case IdleWork::none:
            return;
    }
    connection_.sayNotes(log_);
}

void Display::check() {
    payOwedWait();
    const ControllerCheck checked =
        connection_.controller().check(*connection_.link().reader(), shadow_);
    heal_.checked();
    if (!checked.result) {
        connection_.lose(log_);
        // A display gone (lcdsim restarted) is reached anew, as an operation
        // would, and shown again there; reaching it says why it could not.
        if (checked.result.status == BusStatus::gone) {
            reachBus();
        } else {
            log_.report(messages::busFailure(checked.result.error));
        }
        return;
    }
    switch (checked.found) {
        case Found::agrees:
            othersShown_ = false;
            return;
        case Found::otherProgram:
            // Theirs now: not healed, and said once; none of what this
            // program showed is sure to be there.
            shared_ = true;
            changeShadow([](Shadow& s) { s.forget(); });
            if (!std::exchange(othersShown_, true)) {
                log_.report(messages::otherProgramWrote(connection_.bus(), connection_.address()));
            }
            return;
        case Found::lost:
            break;
    }
    if (!showAgain()) {
        return;
    }
    if (heal_.sayShownAgain()) {
        log_.report(messages::shownAgain(connection_.bus(), connection_.address()));
    }
}

// After a power cut or a lost nibble the controller's state is unknown: the
// initialisation waits as after power-on. A board that lost power too (an
// expander's pins may be inputs again) is set up first.
bool Display::showAgain() {
    BusResult sent = connection_.setUpAgain();
    if (sent) {
        sent = initialise(false);
    }
    if (sent) {
        shadow_.restore(connection_.link(), connection_.controller());
        sent = transmit(0us);
    }
    if (sent) {
        changeShadow([](Shadow& s) { s.shown(); });
    }
    if (!sent) {
        connection_.lose(log_);
        log_.report(messages::busFailure(sent.error));
        return false;
    }
    othersShown_ = false;
    heal_.shown(*settings_);
    return true;
}

}  // namespace morvane
