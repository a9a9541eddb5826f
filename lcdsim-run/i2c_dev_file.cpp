#include "lcdsim-run/i2c_dev_file.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <vector>

namespace lcdrun {

namespace {

constexpr unsigned long kLargestAddress = 0x7F;

bool knownSmbusSize(std::uint32_t size) {
    switch (size) {
        case I2C_SMBUS_QUICK:
        case I2C_SMBUS_BYTE:
        case I2C_SMBUS_BYTE_DATA:
        case I2C_SMBUS_WORD_DATA:
        case I2C_SMBUS_PROC_CALL:
        case I2C_SMBUS_BLOCK_DATA:
        case I2C_SMBUS_I2C_BLOCK_BROKEN:
        case I2C_SMBUS_I2C_BLOCK_DATA:
        case I2C_SMBUS_BLOCK_PROC_CALL:
            return true;
        default:
            return false;
    }
}

}  // namespace

SmbusData smbusData(std::uint8_t readWrite, std::uint32_t size) {
    if (!knownSmbusSize(size) || (readWrite != I2C_SMBUS_READ && readWrite != I2C_SMBUS_WRITE)) {
        return {-EINVAL};
    }
    // Quick and a byte write carry no data.
    if (size == I2C_SMBUS_QUICK || (size == I2C_SMBUS_BYTE && readWrite == I2C_SMBUS_WRITE)) {
        return {};
    }
    SmbusData data;
    if (size == I2C_SMBUS_BYTE || size == I2C_SMBUS_BYTE_DATA) {
        data.size = sizeof(i2c_smbus_data::byte);
    } else if (size == I2C_SMBUS_WORD_DATA || size == I2C_SMBUS_PROC_CALL) {
        data.size = sizeof(i2c_smbus_data::word);
    } else {
        data.size = sizeof(i2c_smbus_data::block);
    }
    const bool call = size == I2C_SMBUS_PROC_CALL || size == I2C_SMBUS_BLOCK_PROC_CALL;
    data.in = call || size == I2C_SMBUS_I2C_BLOCK_DATA || readWrite == I2C_SMBUS_WRITE;
    data.out = call || readWrite == I2C_SMBUS_READ;
    return data;
}

long I2cDevFile::read(std::span<std::uint8_t> into) {
    into = into.first(std::min(into.size(), kLongestMessage));
    Message message{address_, I2C_M_RD, into};
    const int done = adapter_.transfer(std::span(&message, 1));
    return done < 0 ? done : static_cast<long>(into.size());
}

long I2cDevFile::write(std::span<const std::uint8_t> bytes) {
    bytes = bytes.first(std::min(bytes.size(), kLongestMessage));
    std::vector<std::uint8_t> copy(bytes.begin(), bytes.end());
    Message message{address_, 0, copy};
    const int done = adapter_.transfer(std::span(&message, 1));
    return done < 0 ? done : static_cast<long>(bytes.size());
}

// No kernel driver holds an address of a virtual bus, so I2C_SLAVE never meets
// EBUSY. Ten-bit addresses and packet error checking are not offered (I2C_FUNCS
// says so): asking for them fails rather than being taken and then ignored.
long I2cDevFile::setting(unsigned long request, unsigned long argument) {
    switch (request) {
        case I2C_SLAVE:
        case I2C_SLAVE_FORCE:
            if (argument > kLargestAddress) {
                return -EINVAL;
            }
            address_ = static_cast<std::uint16_t>(argument);
            return 0;
        case I2C_TENBIT:
        case I2C_PEC:
            return argument ? -EOPNOTSUPP : 0;
        case I2C_RETRIES:
        case I2C_TIMEOUT:
            // Taken, as i2c-dev takes them; lcdsim's own answer limit applies.
            return argument > INT_MAX ? -EINVAL : 0;
        default:
            return -ENOTTY;
    }
}

long I2cDevFile::checkRdwr(unsigned long functionality, bool noMessages, std::uint32_t count) {
    if (noMessages || count == 0 || count > kMostMessages) {
        return -EINVAL;
    }
    return functionality & I2C_FUNC_I2C ? 0 : -EOPNOTSUPP;
}

long I2cDevFile::checkMessage(const i2c_msg& message) {
    return message.len > kLongestMessage ? -EINVAL : 0;
}

long I2cDevFile::rdwr(std::span<Message> messages) {
    // A block read's buffer must hold the longest block after the bytes that
    // come before its data, whose count its first byte gives.
    for (const Message& message : messages) {
        if (message.receivesLength() &&
            (!message.read() || message.buffer.empty() || message.buffer[0] < 1 ||
             message.buffer.size() < message.buffer[0] + std::size_t{I2C_SMBUS_BLOCK_MAX})) {
            return -EINVAL;
        }
    }
    return adapter_.transfer(messages);
}

long I2cDevFile::smbus(std::uint8_t readWrite, std::uint8_t command, std::uint32_t size,
                       i2c_smbus_data* data) {
    if (size == I2C_SMBUS_I2C_BLOCK_BROKEN) {
        // The old I2C block call: reads always ask for the longest block.
        size = I2C_SMBUS_I2C_BLOCK_DATA;
        if (readWrite == I2C_SMBUS_READ) {
            data->block[0] = I2C_SMBUS_BLOCK_MAX;
        }
    }
    return adapter_.smbus(address_, readWrite, command, size, data);
}

}  // namespace lcdrun
