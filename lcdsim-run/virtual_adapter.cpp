#include "lcdsim-run/virtual_adapter.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <thread>

#include "wire/framing.h"

namespace lcdrun {

namespace framing = wire::framing;

namespace {

constexpr std::uint16_t kLargestAddress = 0x7F;  // no ten-bit addressing here

// The functionality an SMBus transaction needs of an adapter that does it itself.
unsigned long needed(std::uint32_t size, bool read) {
    switch (size) {
        case I2C_SMBUS_QUICK:
            return I2C_FUNC_SMBUS_QUICK;
        case I2C_SMBUS_BYTE:
            return read ? I2C_FUNC_SMBUS_READ_BYTE : I2C_FUNC_SMBUS_WRITE_BYTE;
        case I2C_SMBUS_BYTE_DATA:
            return read ? I2C_FUNC_SMBUS_READ_BYTE_DATA : I2C_FUNC_SMBUS_WRITE_BYTE_DATA;
        case I2C_SMBUS_WORD_DATA:
            return read ? I2C_FUNC_SMBUS_READ_WORD_DATA : I2C_FUNC_SMBUS_WRITE_WORD_DATA;
        case I2C_SMBUS_PROC_CALL:
            return I2C_FUNC_SMBUS_PROC_CALL;
        case I2C_SMBUS_BLOCK_DATA:
            return read ? I2C_FUNC_SMBUS_READ_BLOCK_DATA : I2C_FUNC_SMBUS_WRITE_BLOCK_DATA;
        case I2C_SMBUS_BLOCK_PROC_CALL:
            return I2C_FUNC_SMBUS_BLOCK_PROC_CALL;
        case I2C_SMBUS_I2C_BLOCK_DATA:
            return read ? I2C_FUNC_SMBUS_READ_I2C_BLOCK : I2C_FUNC_SMBUS_WRITE_I2C_BLOCK;
        default:
            return ~0ul;
    }
}

std::size_t readLength(const Message& message) {
    return message.receivesLength() ? framing::kBlockRead : message.buffer.size();
}

}  // namespace

int VirtualAdapter::transfer(std::span<Message> messages) {
    if (!(kind_.functionality & I2C_FUNC_I2C)) {
        return -EOPNOTSUPP;  // an SMBus host: no plain I2C messages
    }
    return run(messages);
}

// What the I2C core and the driver refuse, looking at the messages before any
// start condition.
int VirtualAdapter::refusal(std::span<const Message> messages) const {
    for (const Message& message : messages) {
        if (message.flags & I2C_M_TEN) {
            return -EOPNOTSUPP;
        }
        if (message.address > kLargestAddress) {
            return -EINVAL;
        }
        // Only the count byte comes before a block's data: no checksum is read.
        if (message.receivesLength() &&
            (!message.read() || message.buffer.size() < 1 + framing::kMaxBlock ||
             message.buffer[0] != 1)) {
            return -EOPNOTSUPP;
        }
    }
    for (const Message& message : messages) {
        if (kind_.refusesZeroLength && message.buffer.empty()) {
            return -EOPNOTSUPP;
        }
        if (!message.read() && message.buffer.size() > kind_.longestWrite) {
            return -kind_.longWriteError;
        }
    }
    return 0;
}

// A write followed by a read of the same address is one combined transaction;
// every other message is a transaction of its own.
int VirtualAdapter::run(std::span<Message> messages) {
    if (const int refused = refusal(messages)) {
        return refused;
    }
    if (kind_.stuck) {
        std::this_thread::sleep_for(kStuckWait);
        return -ETIMEDOUT;
    }
    for (std::size_t i = 0; i < messages.size(); ++i) {
        Message& message = messages[i];
        const auto address = static_cast<std::uint8_t>(message.address);
        Message* next = i + 1 < messages.size() ? &messages[i + 1] : nullptr;
        int result;
        if (!message.read() && !message.buffer.empty() && next && next->read() &&
            next->address == message.address) {
            result = transact(framing::combinedRequest(address, message.buffer, readLength(*next)),
                              next);
            ++i;
        } else if (message.read()) {
            result = transact(framing::readRequest(address, readLength(message)), &message);
        } else {
            std::vector<std::uint8_t> request{framing::writeHeader(address)};
            request.insert(request.end(), message.buffer.begin(), message.buffer.end());
            result = transact(request, nullptr);
        }
        if (result < 0) {
            return result;
        }
    }
    return static_cast<int>(messages.size());
}

int VirtualAdapter::transact(std::span<const std::uint8_t> request, Message* read) {
    const WireAnswer answer = wire_.transact(request);
    if (answer.error) {
        return -answer.error;
    }
    if (answer.bytes.empty() || answer.bytes[0] == framing::kNotATransaction) {
        return -EIO;
    }
    if (answer.bytes[0] == framing::kNoAnswer) {
        return -ENXIO;
    }
    const std::span<const std::uint8_t> got = std::span(answer.bytes).subspan(1);
    if (!read) {
        return got.empty() ? 0 : -EIO;
    }
    if (read->receivesLength()) {
        if (got.empty()) {
            return -EIO;
        }
        if (got[0] > framing::kMaxBlock) {
            return -EPROTO;  // no block is that long
        }
        if (got.size() != 1u + got[0]) {
            return -EIO;
        }
    } else if (got.size() != read->buffer.size()) {
        return -EIO;
    }
    std::copy(got.begin(), got.end(), read->buffer.begin());
    return 0;
}

// As the I2C core builds each SMBus transaction from messages: the command byte
// first, a block write's count on the wire, an I2C block's not.
int VirtualAdapter::smbus(std::uint16_t address, std::uint8_t readWrite, std::uint8_t command,
                          std::uint32_t size, i2c_smbus_data* data) {
    bool read = readWrite == I2C_SMBUS_READ;
    // An I2C adapter gets every transaction built from messages by the I2C core.
    const unsigned long wanted = needed(size, read);
    if (!(kind_.functionality & I2C_FUNC_I2C) && (kind_.functionality & wanted) != wanted) {
        return -EOPNOTSUPP;
    }
    std::array<std::uint8_t, framing::kMaxBlock + 3> out{command};
    std::array<std::uint8_t, framing::kMaxBlock + 2> in{};
    const std::span<std::uint8_t> outBytes(out), inBytes(in);
    Message messages[2] = {{address, 0, outBytes.first(1)}, {address, I2C_M_RD, {}}};
    std::size_t count = read ? 2 : 1;
    const auto blockWrite = [&](std::size_t first) {
        if (data->block[0] > framing::kMaxBlock) {
            return false;
        }
        const std::size_t length = data->block[0] + 1u - first;
        std::memcpy(out.data() + 1, data->block + first, length);
        messages[0].buffer = outBytes.first(1 + length);
        return true;
    };
    const auto blockRead = [&] {
        in[0] = 1;  // the count byte comes first
        messages[1].flags |= I2C_M_RECV_LEN;
        messages[1].buffer = inBytes;
    };
    switch (size) {
        case I2C_SMBUS_QUICK:  // the R/W bit is the data
            messages[0] = {address, static_cast<std::uint16_t>(read ? I2C_M_RD : 0), {}};
            count = 1;
            break;
        case I2C_SMBUS_BYTE:  // read: receive byte, no command
            if (read) {
                messages[0].flags = I2C_M_RD;
                count = 1;
            }
            break;
        case I2C_SMBUS_BYTE_DATA:
            if (read) {
                messages[1].buffer = inBytes.first(1);
            } else {
                out[1] = data->byte;
                messages[0].buffer = outBytes.first(2);
            }
            break;
        case I2C_SMBUS_WORD_DATA:
        case I2C_SMBUS_PROC_CALL:
            if (size == I2C_SMBUS_PROC_CALL) {
                read = true;
                count = 2;
            }
            if (read) {
                messages[1].buffer = inBytes.first(2);
            }
            if (!read || size == I2C_SMBUS_PROC_CALL) {
                out[1] = static_cast<std::uint8_t>(data->word & 0xFF);
                out[2] = static_cast<std::uint8_t>(data->word >> 8);
                messages[0].buffer = outBytes.first(3);
            }
            break;
        case I2C_SMBUS_BLOCK_DATA:
            if (read) {
                blockRead();
            } else if (!blockWrite(0)) {
                return -EINVAL;
            }
            break;
        case I2C_SMBUS_BLOCK_PROC_CALL:
            read = true;
            count = 2;
            if (!blockWrite(0)) {
                return -EINVAL;
            }
            blockRead();
            break;
        case I2C_SMBUS_I2C_BLOCK_DATA:
            if (data->block[0] > framing::kMaxBlock) {
                return -EINVAL;
            }
            if (read) {
                messages[1].buffer = inBytes.first(data->block[0]);
            } else {
                blockWrite(1);
            }
            break;
        default:
            return -EOPNOTSUPP;
    }
    const int done = run(std::span(messages, count));
    if (done < 0) {
        return done;
    }
    if (static_cast<std::size_t>(done) != count) {
        return -EIO;
    }
    if (!read || size == I2C_SMBUS_QUICK) {
        return 0;
    }
    switch (size) {
        case I2C_SMBUS_BYTE:
            data->byte = out[0];
            break;
        case I2C_SMBUS_BYTE_DATA:
            data->byte = in[0];
            break;
        case I2C_SMBUS_WORD_DATA:
        case I2C_SMBUS_PROC_CALL:
            data->word = static_cast<std::uint16_t>(in[0] | in[1] << 8);
            break;
        case I2C_SMBUS_I2C_BLOCK_DATA:
            std::memcpy(data->block + 1, in.data(), data->block[0]);
            break;
        default:  // the blocks: the count byte, then the data
            std::memcpy(data->block, in.data(), in[0] + 1u);
            break;
    }
    return 0;
}

}  // namespace lcdrun
