#include "port_writer.h"

#include <utility>

namespace morvane {

namespace {

constexpr std::uint8_t kRs = 0x01;
constexpr std::uint8_t kEnable = 0x04;
constexpr std::uint8_t kBacklight = 0x08;

}  // namespace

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
    const auto port = static_cast<std::uint8_t>(value << 4 | kBacklight | (rs ? kRs : 0));
    if (rs_ != rs) {
        bytes_.push_back(port);  // RS must settle before E rises
        rs_ = rs;
    }
    bytes_.push_back(port | kEnable);
    bytes_.push_back(port);  // the controller latches on E's falling edge
}

std::vector<std::uint8_t> PortWriter::take() {
    return std::exchange(bytes_, {});
}

}  // namespace morvane
