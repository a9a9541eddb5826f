// Writes to a module model the way a backpack's port would see them, without
// the driver library: the model's tests stand on their own.
#pragma once

#include <cstdint>
#include <string_view>

#include "lcdsim/model/module.h"

namespace testing_support {

class ModuleFeeder {
public:
    explicit ModuleFeeder(lcd::Module& module) : module_(module) {}

    void nibble(bool rs, std::uint8_t value) {
        const auto port = static_cast<std::uint8_t>(value << 4 | lcd::Module::kBacklight |
                                                    (rs ? lcd::Module::kRs : 0));
        module_.portWrite(port);
        module_.portWrite(port | lcd::Module::kEnable);
        module_.portWrite(port);
    }
    void command(std::uint8_t value) {
        nibble(false, value >> 4);
        nibble(false, value & 0x0F);
    }
    void text(std::string_view text) {
        for (const char c : text) {
            nibble(true, static_cast<std::uint8_t>(c) >> 4);
            nibble(true, static_cast<std::uint8_t>(c) & 0x0F);
        }
    }
    // Initialisation by instruction: 4-bit, two lines, display on, cleared.
    void initialise() {
        nibble(false, 0x3);
        nibble(false, 0x3);
        nibble(false, 0x3);
        nibble(false, 0x2);
        command(0x28);
        command(0x0C);
        command(0x01);
        command(0x06);
    }

private:
    lcd::Module& module_;
};

}  // namespace testing_support
