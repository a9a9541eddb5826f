// The bytes a controller with its own I2C interface takes in one write: each
// instruction or data byte behind a control byte (wire/control_byte.h). The
// last run of one kind goes as a stream behind a single control byte with Co
// clear; the bytes before it each behind a control byte of their own with Co set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace morvane {

class ControlByteWriter {
public:
    void instruction(std::uint8_t value) { items_.push_back({false, value}); }
    void data(std::uint8_t value) { items_.push_back({true, value}); }

    // The bytes built since the last take, ready for one transaction.
    std::vector<std::uint8_t> take();
    // How many data bytes fit, after what is built, in a transaction of budget
    // bytes: one each, and a control byte before them.
    std::size_t dataFitting(std::size_t budget) const;

private:
    struct Item {
        bool data;
        std::uint8_t value;
    };
    std::vector<Item> items_;
};

}  // namespace morvane
