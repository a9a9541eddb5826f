// One open /dev/i2c-N as i2c-dev keeps it: the address chosen with I2C_SLAVE,
// and each call on the way to the adapter, with i2c-dev's own checks and errors.
// The callers' memory is already here: buffers are local copies.
#pragma once

#include <linux/i2c-dev.h>
#include <linux/i2c.h>

#include <cstddef>
#include <cstdint>
#include <span>

#include "lcdsim-run/virtual_adapter.h"
#include "wire/framing.h"

namespace lcdrun {

// i2c-dev's limits: the longest message (wire/framing.h), the most messages in one I2C_RDWR.
inline constexpr std::size_t kLongestMessage = wire::framing::kMaxBytes;
inline constexpr std::size_t kMostMessages = I2C_RDWR_IOCTL_MAX_MSGS;

// What i2c-dev copies of an I2C_SMBUS call's data: how many bytes, in and out.
struct SmbusData {
    int error = 0;  // -EINVAL for a call i2c-dev refuses
    std::size_t size = 0;
    bool in = false;
    bool out = false;
};
SmbusData smbusData(std::uint8_t readWrite, std::uint32_t size);

class I2cDevFile {
public:
    explicit I2cDevFile(VirtualAdapter& adapter) : adapter_(adapter) {}

    // One message each; i2c-dev cuts a longer one to kLongestMessage bytes.
    // The bytes moved, or -errno.
    long read(std::span<std::uint8_t> into);
    long write(std::span<const std::uint8_t> bytes);

    // The requests whose argument is a number: I2C_SLAVE, I2C_SLAVE_FORCE,
    // I2C_TENBIT, I2C_PEC, I2C_RETRIES, I2C_TIMEOUT. 0, or -errno; -ENOTTY for
    // any request i2c-dev does not know.
    long setting(unsigned long request, unsigned long argument);
    unsigned long functionality() const { return adapter_.functionality(); }

    // I2C_RDWR: before its messages are copied in (-EINVAL, -EOPNOTSUPP), each
    // one's length, then the transfer: how many messages went, or -errno.
    static long checkRdwr(unsigned long functionality, bool noMessages, std::uint32_t count);
    static long checkMessage(const i2c_msg& message);
    long rdwr(std::span<Message> messages);

    // I2C_SMBUS, data copied in as smbusData says (null when it says nothing).
    long smbus(std::uint8_t readWrite, std::uint8_t command, std::uint32_t size,
               i2c_smbus_data* data);

private:
    VirtualAdapter& adapter_;
    std::uint16_t address_ = 0;
};

}  // namespace lcdrun
