// One virtual I2C adapter as the kernel's I2C core and the adapter's driver make
// it: a transfer of messages, and the SMBus transactions built from messages as
// the core builds them, so the bytes on the wire are those a real bus carries.
// Each kind's refusals come first, before anything reaches the wire.
#pragma once

#include <linux/i2c.h>

#include <cstdint>
#include <span>

#include "lcdsim-run/adapter_kinds.h"
#include "lcdsim-run/bus_wire.h"

namespace lcdrun {

// One i2c_msg; its buffer is the caller's. A read with I2C_M_RECV_LEN holds, on
// the way in, the count of bytes before the data (1), and on the way out the
// block's count byte followed by its data.
struct Message {
    std::uint16_t address = 0;
    std::uint16_t flags = 0;  // I2C_M_*
    std::span<std::uint8_t> buffer;

    bool read() const { return flags & I2C_M_RD; }
    bool receivesLength() const { return flags & I2C_M_RECV_LEN; }
};

class VirtualAdapter {
public:
    VirtualAdapter(const AdapterKind& kind, BusWire& wire) : kind_(kind), wire_(wire) {}

    const AdapterKind& kind() const { return kind_; }
    unsigned long functionality() const { return kind_.functionality; }

    // i2c_transfer: the messages, in order; how many went, or -errno.
    int transfer(std::span<Message> messages);
    // i2c_smbus_xfer: readWrite is I2C_SMBUS_READ or I2C_SMBUS_WRITE, size an
    // I2C_SMBUS_ transaction type; data is null for quick and a byte write.
    // 0, or -errno.
    int smbus(std::uint16_t address, std::uint8_t readWrite, std::uint8_t command,
              std::uint32_t size, i2c_smbus_data* data);

private:
    int refusal(std::span<const Message> messages) const;
    int run(std::span<Message> messages);
    int transact(std::span<const std::uint8_t> request, Message* read);

    const AdapterKind& kind_;
    BusWire& wire_;
};

}  // namespace lcdrun
