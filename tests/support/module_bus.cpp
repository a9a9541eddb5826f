#include "module_bus.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <utility>

#include "wire/framing.h"

namespace testing_support {

namespace framing = wire::framing;
using morvane::BusResult;
using morvane::BusStatus;

std::string transcript(const Transaction& t) {
    char head[8];
    std::snprintf(head, sizeof head, "%c%02x", t.read ? 'r' : 'w', t.address);
    std::string said = head;
    if (!t.answered) {
        return said + " -";
    }
    for (const std::uint8_t byte : t.bytes) {
        char hex[4];
        std::snprintf(hex, sizeof hex, " %02x", byte);
        said += hex;
    }
    return said;
}

std::string transcript(std::span<const Transaction> transactions) {
    std::string said;
    for (const Transaction& t : transactions) {
        if (!said.empty()) {
            said += '\n';
        }
        said += transcript(t);
    }
    return said;
}

ModuleBus::ModuleBus(std::uint8_t address, wire::Board board, std::set<std::uint8_t> otherDevices,
                     std::string device)
    : Bus(std::move(device)),
      own_(std::make_unique<lcd::PacketReceiver>(address, std::move(otherDevices), board)),
      receiver_(*own_) {}

ModuleBus::ModuleBus(lcd::PacketReceiver& receiver, bool readsMany, std::string device)
    : Bus(std::move(device)), receiver_(receiver), readsMany_(readsMany) {}

BusResult ModuleBus::write(std::uint8_t address, std::span<const std::uint8_t> bytes) {
    std::vector<std::uint8_t> request{framing::writeHeader(address)};
    request.insert(request.end(), bytes.begin(), bytes.end());
    Transaction kept{address, false, {bytes.begin(), bytes.end()}};
    if (beforeEach) {
        beforeEach(kept);
    }
    writes[address].push_back(kept.bytes);
    return answer(address, morvane::Step::write, request, kept, {});
}

BusResult ModuleBus::read(std::uint8_t address, std::span<std::uint8_t> into) {
    const auto request = framing::readRequest(address, into.size());
    Transaction kept{address, true, {}};
    if (beforeEach) {
        beforeEach(kept);
    }
    return answer(address, morvane::Step::read, request, kept, into);
}

std::vector<Transaction> ModuleBus::takeTransactions() {
    return std::exchange(transactions_, {});
}

BusResult ModuleBus::answer(std::uint8_t address, morvane::Step step,
                            std::span<const std::uint8_t> request, Transaction& kept,
                            std::span<std::uint8_t> into) {
    const std::vector<std::uint8_t> answer = receiver_.take(request);
    kept.answered = answer.at(0) == framing::kAcknowledged;
    if (kept.read && kept.answered) {
        kept.bytes.assign(answer.begin() + 1, answer.end());
        std::copy(kept.bytes.begin(), kept.bytes.end(), into.begin());
    }
    transactions_.push_back(kept);
    if (answer[0] == framing::kNoAnswer) {
        return failure(BusStatus::noAnswer, step, address, ENXIO);
    }
    if (!kept.answered) {
        return failure(BusStatus::failed, step, address, EPROTO);
    }
    return {};
}

}  // namespace testing_support
