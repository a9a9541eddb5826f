#include "morvane/buses/hid/bridge_kinds.h"

#include <algorithm>

#include "morvane/buses/hid/cp2112.h"
#include "morvane/buses/hid/ft260.h"
#include "morvane/buses/hid/mcp2221.h"

namespace morvane {

namespace {

template <class Protocol>
std::unique_ptr<BridgeProtocol> make(HidReports& hid) {
    return std::make_unique<Protocol>(hid);
}

// The USB ids from each maker's data sheet; the drivers' names from the Linux
// kernel (hid-mcp2221, hid-cp2112, hid-ft260).
constexpr BridgeKind kKinds[] = {
    {"MCP2221", "mcp2221", 0x04D8, 0x00DD, false, "mcp2221", make<mcp2221::Protocol>},
    {"CP2112", "cp2112", 0x10C4, 0xEA90, true, "cp2112", make<cp2112::Protocol>},
    {"FT260", "ft260", 0x0403, 0x6030, true, "ft260", make<ft260::Protocol>},
};

}  // namespace

std::span<const BridgeKind> bridgeKinds() {
    return kKinds;
}

const BridgeKind* bridgeKindOf(std::uint16_t vendor, std::uint16_t product) {
    const auto found = std::find_if(std::begin(kKinds), std::end(kKinds), [&](const BridgeKind& k) {
        return k.vendor == vendor && k.product == product;
    });
    return found == std::end(kKinds) ? nullptr : found;
}

const BridgeKind* bridgeKindNamed(std::string_view word) {
    const auto found = std::find_if(std::begin(kKinds), std::end(kKinds),
                                    [&](const BridgeKind& k) { return k.word == word; });
    return found == std::end(kKinds) ? nullptr : found;
}

}  // namespace morvane
