#include "morvane/control_byte_writer.h"

#include "wire/control_byte.h"

namespace morvane {

namespace cb = wire::control_byte;

std::vector<std::uint8_t> ControlByteWriter::take() {
    // Where the last run of one kind starts: a stream from there on.
    std::size_t streamFrom = items_.size();
    while (streamFrom > 0 && items_[streamFrom - 1].data == items_.back().data) {
        --streamFrom;
    }
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const std::uint8_t kind = items_[i].data ? cb::kData : 0;
        if (i < streamFrom) {
            bytes.push_back(cb::kContinuation | kind);
        } else if (i == streamFrom) {
            bytes.push_back(kind);
        }
        bytes.push_back(items_[i].value);
    }
    items_.clear();
    return bytes;
}

std::size_t ControlByteWriter::dataFitting(std::size_t budget) const {
    std::size_t used = 1;  // the data stream's control byte
    for (const Item& item : items_) {
        used += item.data ? 1 : 2;
    }
    return budget > used ? budget - used : 0;
}

}  // namespace morvane
