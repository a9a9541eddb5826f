// The kinds of adapter a virtual bus can be (lcdsim-run --bus N:KIND), each
// modelled on a real i2c-dev driver: its name in sysfs, what it can do (I2C_FUNCS)
// and what it refuses, before a start condition, as that driver does.
#pragma once

#include <chrono>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace lcdrun {

struct AdapterKind {
    std::string_view name;       // as --bus writes it
    std::string_view sysfsName;  // /sys/class/i2c-dev/i2c-N/name
    unsigned long functionality;
    std::size_t longestWrite;  // bytes in one write message
    int longWriteError;        // the errno of a longer one
    bool refusesZeroLength;    // zero-length messages and SMBus quick
    bool stuck;                // every transfer times out
};

std::span<const AdapterKind> adapterKinds();
// Empty when name is no kind.
const AdapterKind* findAdapterKind(std::string_view name);
// "plain, cp2112, ...", for a message.
std::string adapterKindNames();
// What the kind refuses, in a few words: "a write over 61 bytes: EINVAL".
std::string refusalText(const AdapterKind& kind);

// How long a stuck bus holds each transfer before it gives up.
inline constexpr std::chrono::seconds kStuckWait{1};

}  // namespace lcdrun
