// The PCF8575 port expander (TI SCPS121): sixteen quasi-bidirectional pins
// as two ports of eight, all high at power-on. A write's bytes go to P00-P07,
// then P10-P17, in turn from each transaction's start; a read gives P00-P07,
// then P10-P17, in turn from each read's start. A pin written 0 sinks and
// reads 0; a pin written 1 reads whatever drives it, 1 when nothing does.
#pragma once

#include <cstdint>

#include "lcdsim/model/bus_device.h"
#include "lcdsim/model/port_expander.h"

namespace lcd {

class Pcf8575 final : public PortExpander {
public:
    void write(std::span<const std::uint8_t> transaction,
               const std::function<void()>& outputsChanged) override {
        bool second = false;
        for (const std::uint8_t value : transaction) {
            latch_ = second ? static_cast<wire::PinMask>((latch_ & 0x00FF) | value << 8)
                            : static_cast<wire::PinMask>((latch_ & 0xFF00) | value);
            second = !second;
            outputsChanged();  // each port takes its byte at its acknowledge
        }
    }
    void startRead() override { readSecond_ = false; }
    std::uint8_t read(wire::PinMask driven, wire::PinMask drivenMask) override {
        const auto pins =
            static_cast<wire::PinMask>(latch_ & ((driven & drivenMask) | ~drivenMask));
        const bool second = readSecond_;
        readSecond_ = !readSecond_;
        return static_cast<std::uint8_t>(second ? pins >> 8 : pins);
    }
    wire::PinMask levels() const override { return latch_; }
    wire::PinMask outputs() const override { return 0xFFFF; }  // quasi-bidirectional: all
    void powerOn() override {
        latch_ = 0xFFFF;
        readSecond_ = false;
    }

private:
    wire::PinMask latch_ = 0xFFFF;
    bool readSecond_ = false;
};

// A bare PCF8575, as on an I/O board: its pins wired to nothing.
class BarePcf8575 final : public BusDevice {
public:
    explicit BarePcf8575(std::uint8_t address) : address_(address) {}
    bool answers(std::uint8_t address, bool) const override { return address == address_; }
    void write(std::uint8_t, std::span<const std::uint8_t> bytes) override {
        chip_.write(bytes, [] {});
    }
    void startRead(std::uint8_t) override { chip_.startRead(); }
    std::uint8_t read(std::uint8_t) override { return chip_.read(0, 0); }
    void powerOn() override { chip_.powerOn(); }
    const Pcf8575& chip() const { return chip_; }

private:
    std::uint8_t address_;
    Pcf8575 chip_;
};

}  // namespace lcd
