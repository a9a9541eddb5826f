// Models of the three USB-I2C bridges, written from the same documents as the
// library's protocols (the MCP2221 data sheet's section 3.1, AN495, AN_394):
// each answers the reports as the chip does, and carries each I2C transaction
// out at once through lcdsim's receiving end (the module, and whatever else is
// on the bus). No real bridge was tried against them. Faults a test sets: the
// bridge unplugged, SCL held low by a slave, a bridge that turns down writes
// longer than it takes.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <vector>

#include "lcdsim/core/packet_receiver.h"
#include "morvane/buses/hid/bridge_kinds.h"
#include "morvane/buses/hid/hid_reports.h"

namespace morvane {
// A bridge kind, as a test's parameter prints.
inline void PrintTo(const BridgeKind& kind, std::ostream* os) {
    *os << kind.name;
}
}  // namespace morvane

namespace testing_support {

// What went over USB and over the wire, for the tests and the benchmark.
struct BridgeTraffic {
    long reportsOut = 0;  // output and feature reports sent to the bridge
    long reportsIn = 0;   // input and feature reports it gave back
    long bytesOut = 0;
    long bytesIn = 0;
    long transactions = 0;  // on the I2C side
    long wireBytes = 0;     // acknowledged bytes there, the address bytes aside
};

class BridgeModel : public morvane::HidReports {
public:
    explicit BridgeModel(lcd::PacketReceiver& bus) : bus_(bus) {}

    morvane::HidResult send(std::span<const std::uint8_t> report) override;
    morvane::HidResult receive(std::vector<std::uint8_t>& report,
                               std::chrono::milliseconds timeout) override;
    morvane::HidResult setFeature(std::span<const std::uint8_t> report) override;
    morvane::HidResult getFeature(std::span<std::uint8_t> report) override;

    void unplug(bool gone = true);
    // Unplugged as the count-th report from now is sent.
    void unplugAfter(long count);
    bool unplugged() const;
    void holdScl(bool held = true);
    // Its firmware hung: reports are taken, none is answered.
    void silence(bool silent = true);
    void refuseLongerThan(std::optional<std::size_t> longest);
    // The bus clock the host last set, in kHz.
    unsigned clockKhz() const;
    BridgeTraffic traffic() const;
    void clearTraffic();

protected:
    // One report in, under the lock; its answers queued with answer().
    virtual void take(std::span<const std::uint8_t> report) = 0;
    virtual bool takeFeature(std::span<const std::uint8_t> report) = 0;
    virtual bool giveFeature(std::span<std::uint8_t> report) = 0;
    void answer(std::vector<std::uint8_t> report) { pending_.push_back(std::move(report)); }
    // One I2C transaction; false when nothing acknowledges (or SCL is held).
    bool i2cWrite(std::uint8_t address, std::span<const std::uint8_t> bytes);
    bool i2cRead(std::uint8_t address, std::span<std::uint8_t> into);

    lcd::PacketReceiver& bus_;
    mutable std::mutex mutex_;
    bool sclHeld_ = false;
    std::optional<std::size_t> longest_;
    unsigned khz_ = 400;  // as the chip's own settings leave it, so that setting it shows

private:
    std::deque<std::vector<std::uint8_t>> pending_;
    // Whether this report finds the bridge unplugged.
    bool pulledAt();
    bool unplugged_ = false;
    bool silent_ = false;
    std::optional<long> reportsLeft_;
    BridgeTraffic traffic_;
};

// The model of a bridge of that kind, on that bus.
std::shared_ptr<BridgeModel> makeBridgeModel(const morvane::BridgeKind& kind,
                                             lcd::PacketReceiver& bus);

// A model's reports for a bus to own, the model itself staying with the test.
class ModelReports final : public morvane::HidReports {
public:
    explicit ModelReports(std::shared_ptr<BridgeModel> model) : model_(std::move(model)) {}
    morvane::HidResult send(std::span<const std::uint8_t> r) override { return model_->send(r); }
    morvane::HidResult receive(std::vector<std::uint8_t>& r, std::chrono::milliseconds t) override {
        return model_->receive(r, t);
    }
    morvane::HidResult setFeature(std::span<const std::uint8_t> r) override {
        return model_->setFeature(r);
    }
    morvane::HidResult getFeature(std::span<std::uint8_t> r) override {
        return model_->getFeature(r);
    }

private:
    std::shared_ptr<BridgeModel> model_;
};

}  // namespace testing_support
