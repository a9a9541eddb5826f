#include "morvane/finding/control_byte_probe.h"

#include <algorithm>

#include "wire/control_byte.h"

namespace morvane {

namespace {

namespace cb = wire::control_byte;

// The bits a status byte may have set: busy (7) and display off (6); the rest
// of a character OLED's status is its address counter.
constexpr std::uint8_t kStatusFlags = 0xC0;
// What a chip gives that drives nothing on SDA: the pull-ups.
constexpr std::uint8_t kUndriven = 0xFF;

bool allAlike(const std::vector<std::uint8_t>& bytes) {
    return !bytes.empty() &&
           std::all_of(bytes.begin(), bytes.end(), [&](std::uint8_t b) { return b == bytes[0]; });
}

bool allAre(const std::optional<std::vector<std::uint8_t>>& bytes, std::uint8_t value) {
    return bytes && allAlike(*bytes) && (*bytes)[0] == value;
}

struct Read {
    BusResult result;
    std::optional<std::vector<std::uint8_t>> bytes;
};

// The lone control byte, then a read; no read acknowledged leaves the bytes empty.
Read writeThenRead(Bus& bus, std::uint8_t address, std::uint8_t control) {
    const std::uint8_t lone[] = {control};
    if (BusResult written = bus.write(address, lone); !written) {
        return {written, {}};
    }
    std::vector<std::uint8_t> bytes(bus.readsMany() ? kProbeReadLength : 1);
    BusResult read = bus.read(address, bytes);
    if (read.status == BusStatus::noAnswer) {
        return {{}, std::nullopt};
    }
    if (!read) {
        return {read, {}};
    }
    return {{}, std::move(bytes)};
}

}  // namespace

WhatAnswers tellApart(std::uint8_t address, const ProbeReads& reads) {
    const bool unreadableAddress = address == kUnreadableControllerAddress;
    if (!reads.afterStream || allAre(reads.afterStream, kUndriven)) {
        return unreadableAddress ? WhatAnswers::unreadableController : WhatAnswers::unclear;
    }
    const std::vector<std::uint8_t>& first = *reads.afterStream;
    if (!allAlike(first)) {
        return WhatAnswers::otherChip;
    }
    if (first[0] & ~kStatusFlags) {
        return unreadableAddress ? WhatAnswers::unclear : WhatAnswers::characterOled;
    }
    if (first[0] == 0x00 && allAre(reads.afterSingle, cb::kOneCommand)) {
        return WhatAnswers::pcf8574a;
    }
    if (allAre(reads.afterSingle, first[0]) && !unreadableAddress) {
        return WhatAnswers::graphicOrOled;
    }
    return WhatAnswers::unclear;
}

Probed probeControlBytes(Bus& bus, std::uint8_t address) {
    ProbeReads reads;
    Read stream = writeThenRead(bus, address, cb::kCommandStream);
    if (stream.result.status == BusStatus::noAnswer) {
        return {{}, WhatAnswers::nobody};
    }
    if (!stream.result) {
        return {stream.result};
    }
    reads.afterStream = std::move(stream.bytes);
    // The second control byte only where the first read leaves the question open.
    if (reads.afterStream && allAlike(*reads.afterStream) &&
        !((*reads.afterStream)[0] & ~kStatusFlags)) {
        Read single = writeThenRead(bus, address, cb::kOneCommand);
        if (!single.result) {
            return {single.result};
        }
        reads.afterSingle = std::move(single.bytes);
    }
    const WhatAnswers answering = tellApart(address, reads);
    return {
        {}, answering, answering == WhatAnswers::graphicOrOled && (*reads.afterStream)[0] != 0x00};
}

}  // namespace morvane
