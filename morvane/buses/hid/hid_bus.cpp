#include "morvane/buses/hid/hid_bus.h"

#include <cerrno>
#include <map>
#include <mutex>
#include <vector>

namespace morvane {

namespace {

// Limits learned, by bridge, for the rest of the process: a bridge unplugged
// and plugged in again takes what it took. Never destroyed, as the exit's
// drain may still write after the statics are gone.
struct KnownLimits {
    std::mutex mutex;
    std::map<std::string, std::pair<std::size_t, std::optional<std::size_t>>> byBridge;
};

KnownLimits& knownLimits() {
    static KnownLimits& limits = *std::make_unique<KnownLimits>().release();
    return limits;
}

}  // namespace

HidBus::HidBus(const BridgeKind& kind, std::unique_ptr<HidReports> hid, Identity identity)
    : Bus(identity.device, identity.name),
      hid_(std::move(hid)),
      protocol_(kind.protocol(*hid_)),
      identity_(std::move(identity)) {
    auto& known = knownLimits();
    std::lock_guard lock(known.mutex);
    if (const auto found = known.byBridge.find(identity_.bridge); found != known.byBridge.end()) {
        length_.fits = found->second.first;
        length_.learned = found->second.second;
    }
}

OpenResult HidBus::open(const BridgeKind& kind, std::unique_ptr<HidReports> hid, Identity identity,
                        std::uint8_t address) {
    std::unique_ptr<HidBus> bus(new HidBus(kind, std::move(hid), std::move(identity)));
    const BridgeResult ready = bus->transaction([&] { return bus->protocol_->setUp(); });
    if (!ready) {
        BusResult failed = bus->result(ready, Step::open, address, 0);
        return {nullptr, failed.error};
    }
    return {std::move(bus), {}};
}

std::size_t HidBus::longestWrite() const {
    return protocol_->longestWrite();
}

void HidBus::rememberLimit(const LengthLimit& limit) {
    if (!limit.learned) {
        return;
    }
    auto& known = knownLimits();
    std::lock_guard lock(known.mutex);
    known.byBridge[identity_.bridge] = {limit.fits, limit.learned};
}

BusResult HidBus::result(const BridgeResult& done, Step step, std::uint8_t address,
                         std::size_t length) const {
    switch (done.status) {
        case BridgeStatus::done:
            return {};
        case BridgeStatus::noAnswer:
            return failure(BusStatus::noAnswer, step, address, done.error);
        case BridgeStatus::refused:
            // Nothing reached the wire: a write shorter may go.
            return failure(
                step == Step::write && length > 1 ? BusStatus::tooLong : BusStatus::failed, step,
                address, done.error);
        case BridgeStatus::gone:
            return failure(BusStatus::gone, step, address, done.error);
        case BridgeStatus::stuck: {
            BusResult stuck = failure(BusStatus::failed, step, address, done.error);
            stuck.error.cause = Cause::stuck;
            return stuck;
        }
        case BridgeStatus::busy:
        case BridgeStatus::failed:
            break;
    }
    return failure(BusStatus::failed, step, address, done.error ? done.error : EIO);
}

BridgeResult HidBus::transaction(const std::function<BridgeResult()>& run) {
    const std::shared_ptr<void> held = identity_.holdBridge ? identity_.holdBridge() : nullptr;
    std::vector<std::uint8_t> left;
    while (hid_->receive(left, std::chrono::milliseconds(0))) {
    }
    return run();
}

BusResult HidBus::write(std::uint8_t address, std::span<const std::uint8_t> bytes) {
    return result(transaction([&] { return protocol_->write(address, bytes); }), Step::write,
                  address, bytes.size());
}

BusResult HidBus::read(std::uint8_t address, std::span<std::uint8_t> into) {
    return result(transaction([&] { return protocol_->read(address, into); }), Step::read, address,
                  into.size());
}

LockHandle HidBus::lockFile(std::uint8_t address) {
    return identity_.lockFile ? identity_.lockFile(address) : kNoLock;
}

}  // namespace morvane
