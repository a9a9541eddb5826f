// Chips that are no expander, as their datasheets describe them, for a test's
// bus (testing_support::ModuleBus::addDevice): each keeps what was written to it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "lcdsim/model/bus_device.h"

namespace testing_support {

using Bytes = std::vector<std::uint8_t>;

// What a chip was sent, transaction by transaction.
class KeptWrites : public lcd::BusDevice {
public:
    explicit KeptWrites(std::uint8_t address) : address_(address) {}
    bool answers(std::uint8_t address, bool) const override {
        return present && address == address_;
    }
    void write(std::uint8_t, std::span<const std::uint8_t> bytes) override {
        writes.emplace_back(bytes.begin(), bytes.end());
        take(bytes);
    }
    void startRead(std::uint8_t) override { ++reads; }
    void powerOn() override {}

    std::vector<Bytes> writes;
    int reads = 0;        // read transactions
    bool present = true;  // false: unplugged, nothing answers

protected:
    virtual void take(std::span<const std::uint8_t> bytes) = 0;

private:
    std::uint8_t address_;
};

// Registers behind a pointer, the first byte of a write; with autoIncrement the
// pointer steps on after each byte, as on an SX1509, without it stays.
class RegisterChip final : public KeptWrites {
public:
    RegisterChip(std::uint8_t address, std::size_t count, std::map<std::uint8_t, std::uint8_t> set,
                 bool autoIncrement)
        : KeptWrites(address), registers_(count, 0), autoIncrement_(autoIncrement) {
        for (const auto& [at, value] : set) {
            registers_.at(at) = value;
        }
    }
    std::uint8_t read(std::uint8_t) override {
        const std::uint8_t value = registers_[pointer_ % registers_.size()];
        step();
        return value;
    }
    const Bytes& registers() const { return registers_; }

private:
    void take(std::span<const std::uint8_t> bytes) override {
        if (bytes.empty()) {
            return;
        }
        pointer_ = bytes[0];
        for (const std::uint8_t value : bytes.subspan(1)) {
            registers_[pointer_ % registers_.size()] = value;
            step();
        }
    }
    void step() {
        if (autoIncrement_) {
            pointer_ = static_cast<std::uint8_t>((pointer_ + 1) % registers_.size());
        }
    }

    Bytes registers_;
    bool autoIncrement_;
    std::uint8_t pointer_ = 0;
};

// The SX1509 (Semtech, 16-channel level-shifting GPIO) at power-on: RegDirB/A
// (0x0E, 0x0F), RegDataB/A (0x10, 0x11) and RegInterruptMaskB/A (0x12, 0x13)
// 0xFF, the rest of its 0x80 registers 0; the pointer steps on.
inline std::unique_ptr<RegisterChip> sx1509(std::uint8_t address) {
    return std::make_unique<RegisterChip>(
        address, 0x80,
        std::map<std::uint8_t, std::uint8_t>{
            {0x0E, 0xFF}, {0x0F, 0xFF}, {0x10, 0xFF}, {0x11, 0xFF}, {0x12, 0xFF}, {0x13, 0xFF}},
        true);
}

// A chip whose every read gives one value, whatever was written.
class ConstantChip final : public KeptWrites {
public:
    ConstantChip(std::uint8_t address, std::uint8_t value) : KeptWrites(address), value_(value) {}
    std::uint8_t read(std::uint8_t) override { return value_; }

private:
    void take(std::span<const std::uint8_t>) override {}
    std::uint8_t value_;
};

// The BH1750 ambient light sensor (ROHM BH1750FVI; GY-302 boards, 0x23 with
// ADDR low): one-byte opcodes (0x00 Power Down, 0x01 Power On, 0x07 Reset,
// 0x10-0x13 continuous and 0x20-0x23 one-time measurements); a read gives the
// last result, high byte first, then nothing drives SDA.
class Bh1750 final : public KeptWrites {
public:
    // result: the last reading, 300 counts (250 lx in high resolution mode)
    // unless given; 0 in the dark.
    explicit Bh1750(std::uint8_t address = 0x23, std::uint16_t result = 0x012C)
        : KeptWrites(address), result_(result) {}
    void startRead(std::uint8_t address) override {
        KeptWrites::startRead(address);
        next_ = 0;
    }
    std::uint8_t read(std::uint8_t) override {
        const std::uint8_t bytes[] = {static_cast<std::uint8_t>(result_ >> 8),
                                      static_cast<std::uint8_t>(result_)};
        return next_ < 2 ? bytes[next_++] : 0xFF;
    }
    bool measuring() const { return measuring_; }

private:
    void take(std::span<const std::uint8_t> bytes) override {
        for (const std::uint8_t opcode : bytes) {
            if (opcode == 0x00) {
                measuring_ = false;  // Power Down: the readings stop
            } else if ((opcode & 0xF0) == 0x10 || (opcode & 0xF0) == 0x20) {
                measuring_ = true;
            }
        }
    }

    std::uint16_t result_;
    bool measuring_ = true;  // another program set a continuous mode
    std::size_t next_ = 0;
};

}  // namespace testing_support
