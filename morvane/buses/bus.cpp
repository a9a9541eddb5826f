#include "morvane/buses/bus.h"

#include <algorithm>
#include <cerrno>
#include <vector>

namespace morvane {

BusError systemError(const std::string& device, Step step, std::uint8_t address, int error) {
    BusError failed;
    failed.device = device;
    failed.step = step;
    failed.address = address;
    failed.error = error;
    return failed;
}

std::size_t Bus::nextLength(std::size_t wanted) const {
    std::size_t longest = std::min(longestWrite(), length_.learned.value_or(kMaxTransaction));
    if (length_.refused) {
        longest =
            std::min(longest, std::max<std::size_t>((length_.fits + *length_.refused) / 2, 1));
    }
    return std::min(wanted, longest);
}

void Bus::note(std::size_t length, bool went) {
    if (went) {
        length_.fits = std::max(length_.fits, length);
    } else {
        length_.refused = std::min(length_.refused.value_or(length), length);
    }
    if (length_.refused && *length_.refused - length_.fits <= 1) {
        length_.learned = learned_ = length_.fits;
        length_.refused.reset();
    }
    rememberLimit(length_);
}

BusResult Bus::send(std::uint8_t address, std::span<const std::uint8_t> bytes,
                    std::optional<std::uint8_t> lead, std::size_t unit) {
    std::vector<std::uint8_t> led;  // a transaction with its lead byte, when there is one
    const std::size_t leadSize = lead ? 1 : 0;
    while (!bytes.empty()) {
        const std::size_t fits = nextLength(bytes.size() + leadSize);
        const std::size_t length = fits <= leadSize ? fits : fits - (fits - leadSize) % unit;
        if (length <= leadSize) {
            return {BusStatus::failed, systemError(device_, Step::write, address, EMSGSIZE)};
        }
        const std::size_t size = length - leadSize;
        std::span<const std::uint8_t> transaction = bytes.first(size);
        if (lead) {
            led.assign(1, *lead);
            led.insert(led.end(), transaction.begin(), transaction.end());
            transaction = led;
        }
        BusResult result = write(address, transaction);
        if (result.status == BusStatus::tooLong &&
            length > std::max<std::size_t>(length_.fits, 1)) {
            ++refusals_;  // nothing of it reached the pins: try again, shorter
            note(length, false);
            continue;
        }
        if (!result) {
            if (result.status == BusStatus::tooLong) {
                result.status = BusStatus::failed;  // not its length: a real failure
            }
            return result;
        }
        if (length > length_.fits) {
            note(length, true);
        }
        bytes = bytes.subspan(size);
    }
    return {};
}

BusResult readFrom(Bus& bus, std::uint8_t address, std::uint8_t pointer,
                   std::span<std::uint8_t> into) {
    const std::uint8_t written[] = {pointer};
    if (BusResult result = bus.write(address, written); !result) {
        return result;
    }
    return bus.read(address, into);
}

}  // namespace morvane
