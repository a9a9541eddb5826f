#include "morvane/port_writer.h"

#include <utility>

namespace morvane {

void PortWriter::instruction(std::uint8_t value) {
    nibble(false, value >> 4);
    nibble(false, value & 0x0F);
}

void PortWriter::data(std::uint8_t value) {
    nibble(true, value >> 4);
    nibble(true, value & 0x0F);
}

void PortWriter::instructionNibble(std::uint8_t value) {
    nibble(false, value & 0x0F);
}

void PortWriter::nibble(bool rs, std::uint8_t value) {
    const std::uint8_t port = wiring_.port(value, {.rs = rs});
    if (rs_ != rs) {
        bytes_.push_back(port);  // RS must settle before E rises
        rs_ = rs;
    }
    bytes_.push_back(wiring_.port(value, {.rs = rs, .enable = true}));
    bytes_.push_back(port);  // the controller latches on E's falling edge
}

std::vector<std::uint8_t> PortWriter::take() {
    return std::exchange(bytes_, {});
}

std::size_t PortWriter::dataFitting(std::size_t budget) const {
    constexpr std::size_t kPerByte = 4;  // E high and low for each nibble
    const std::size_t used = bytes_.size() + (rs_ == true ? 0 : 1);
    return budget > used ? (budget - used) / kPerByte : 0;
}

}  // namespace morvane
