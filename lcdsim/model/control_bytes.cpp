#include "lcdsim/model/control_bytes.h"

namespace lcd {

namespace {

constexpr std::uint8_t kContinuation = 0x80;  // Co
constexpr std::uint8_t kData = 0x40;          // RS, D/C#

}  // namespace

void ControlBytes::receive(std::span<const std::uint8_t> transaction,
                           const std::function<void(bool rs, std::uint8_t value)>& each) {
    std::size_t i = 0;
    while (i < transaction.size()) {
        const std::uint8_t control = transaction[i++];
        lastRs_ = control & kData;
        if (!(control & kContinuation)) {
            for (; i < transaction.size(); ++i) {
                each(lastRs_, transaction[i]);
            }
            return;
        }
        if (i < transaction.size()) {
            each(lastRs_, transaction[i++]);
        }
    }
}

}  // namespace lcd
