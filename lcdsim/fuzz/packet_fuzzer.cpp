// libFuzzer target: any bytes, cut into packets, through the virtual display's
// packet side, the controller model and the frame text.
#include <cstddef>
#include <cstdint>
#include <span>

#include "lcdsim/core/character_rom.h"
#include "lcdsim/core/frame.h"
#include "lcdsim/core/packet_receiver.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    lcd::PacketReceiver receiver(0x38);
    std::span<const std::uint8_t> input(data, size);
    // Each packet: one length byte, then up to that many bytes.
    while (!input.empty()) {
        const std::size_t length = std::min<std::size_t>(input[0], input.size() - 1);
        receiver.take(input.subspan(1, length));
        input = input.subspan(1 + length);
    }
    for (const lcd::Geometry geometry : {lcd::Geometry{16, 1, true}, lcd::Geometry{16, 1},
                                         lcd::Geometry{20, 4}, lcd::Geometry{40, 2}}) {
        const std::string frame = lcd::frameText(receiver.module().controller(), geometry);
        if (frame.empty()) {
            __builtin_trap();
        }
    }
    for (int code = 0; code < 8; ++code) {
        (void)receiver.module().controller().cgramGlyph(code);
    }
    return 0;
}
