#include "lcdsim-run/adapter_kinds.h"

#include <linux/i2c.h>

#include <algorithm>
#include <cerrno>

#include "wire/framing.h"

namespace lcdrun {

namespace {

// An adapter that does I2C and lets the I2C core build every SMBus transaction
// from messages, block reads included (I2C_M_RECV_LEN). Packet error checking is
// not offered: nothing here computes it.
constexpr unsigned long kI2cAdapter =
    I2C_FUNC_I2C | (I2C_FUNC_SMBUS_EMUL_ALL & ~I2C_FUNC_SMBUS_PEC);
// A PC's SMBus host controller: SMBus transactions only, no plain I2C messages.
constexpr unsigned long kSmbusHost = I2C_FUNC_SMBUS_QUICK | I2C_FUNC_SMBUS_BYTE |
                                     I2C_FUNC_SMBUS_BYTE_DATA | I2C_FUNC_SMBUS_WORD_DATA |
                                     I2C_FUNC_SMBUS_BLOCK_DATA | I2C_FUNC_SMBUS_PROC_CALL |
                                     I2C_FUNC_SMBUS_I2C_BLOCK;
constexpr std::size_t kAny = wire::framing::kMaxBytes;

// The limits, from the kernel drivers: hid-cp2112 refuses a write over 61 bytes;
// i2c-cp2615 declares 54, which the I2C core's quirk check enforces; the common
// out-of-tree i2c-ch341-usb fails one over 26; the Raspberry Pi 5's DesignWare
// controller takes no zero-length message; a bcm2835 whose SDA is held low
// times every transfer out.
constexpr AdapterKind kKinds[] = {
    {"plain", "lcdsim virtual bus", kI2cAdapter, kAny, 0, false, false},
    {"cp2112", "CP2112 SMBus Bridge on hidraw0", kI2cAdapter, 61, EINVAL, false, false},
    {"cp2615", "CP2615 I2C bridge", kI2cAdapter, 54, EOPNOTSUPP, false, false},
    {"ch341", "i2c-ch341-usb at bus 001 device 004", kI2cAdapter, 26, EIO, false, false},
    {"smbus", "SMBus I801 adapter at f040", kSmbusHost, kAny, 0, false, false},
    {"no-zero-length", "Synopsys DesignWare I2C adapter", kI2cAdapter, kAny, 0, true, false},
    {"stuck", "bcm2835 (i2c@7e804000)", kI2cAdapter, kAny, 0, false, true},
};

// The errno's name, as the kernel's headers spell it.
std::string errnoName(int error) {
    switch (error) {
        case EINVAL:
            return "EINVAL";
        case EOPNOTSUPP:
            return "EOPNOTSUPP";
        case EIO:
            return "EIO";
        default:
            return std::to_string(error);
    }
}

}  // namespace

std::span<const AdapterKind> adapterKinds() {
    return kKinds;
}

const AdapterKind* findAdapterKind(std::string_view name) {
    const auto* found = std::find_if(std::begin(kKinds), std::end(kKinds),
                                     [&](const AdapterKind& kind) { return kind.name == name; });
    return found == std::end(kKinds) ? nullptr : found;
}

std::string adapterKindNames() {
    std::string names;
    for (const AdapterKind& kind : kKinds) {
        names += (names.empty() ? "" : ", ") + std::string(kind.name);
    }
    return names;
}

std::string refusalText(const AdapterKind& kind) {
    if (kind.stuck) {
        return "every transfer waits " + std::to_string(kStuckWait.count()) +
               " s, then fails: ETIMEDOUT";
    }
    if (kind.refusesZeroLength) {
        return "zero-length messages and SMBus quick: EOPNOTSUPP";
    }
    if (!(kind.functionality & I2C_FUNC_I2C)) {
        return "SMBus calls only; read(), write() and I2C_RDWR: EOPNOTSUPP";
    }
    if (kind.longestWrite < kAny) {
        return "a write over " + std::to_string(kind.longestWrite) +
               " bytes: " + errnoName(kind.longWriteError);
    }
    return "nothing beyond i2c-dev's " + std::to_string(kAny) + " bytes a message";
}

}  // namespace lcdrun
