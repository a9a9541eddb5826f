// The NXP PCA9633 LED driver that lights an RGB backlight (the PCA9632 has the
// same registers): thirteen registers behind a control register, which the
// first byte of each write sets (bits 7-5 auto-increment, bits 3-0 the
// register). Besides its own address it answers its All-Call address (0x70 at
// power-on) while MODE1 says so, and the software reset address 0x03 that every
// PCA96xx shares.
#pragma once

#include <array>
#include <cstdint>

#include "lcdsim/model/bus_device.h"

namespace lcd {

struct Rgb {
    std::uint8_t red = 0, green = 0, blue = 0;
    constexpr bool operator==(const Rgb&) const = default;
};

class Pca9633 : public BusDevice {
public:
    static constexpr std::uint8_t kSoftwareResetAddress = 0x03;

    explicit Pca9633(std::uint8_t address) : address_(address) { powerOn(); }

    bool answers(std::uint8_t address, bool read) const override;
    void write(std::uint8_t address, std::span<const std::uint8_t> bytes) override;
    std::uint8_t read(std::uint8_t address) override;
    void powerOn() override;
    std::string notedWrite(std::uint8_t address) const override;

    std::uint8_t address() const { return address_; }
    std::uint8_t reg(std::uint8_t index) const { return registers_.at(index); }
    // What the backlight's LEDs give, on the boards' channels: LED0 blue, LED1
    // green, LED2 red.
    Rgb colour() const;

private:
    std::uint8_t registerValue(std::uint8_t index) const;
    void setRegister(std::uint8_t index, std::uint8_t value);
    void advance();
    // The level one LED output gives, 0-255.
    std::uint8_t level(int led) const;
    bool answersAllCall(std::uint8_t address) const;
    bool answersSubaddress(std::uint8_t address) const;

    std::uint8_t address_;
    std::array<std::uint8_t, 13> registers_{};
    std::uint8_t pointer_ = 0;
    std::uint8_t autoIncrement_ = 0;  // AI2-AI0
};

}  // namespace lcd
