// The virtual display's bus: a SOCK_SEQPACKET Unix socket where each packet is one
// I2C write transaction, byte 0 the 7-bit slave address, then the bytes on the wire.
#pragma once

#include <string>

#include "bus.h"
#include "unique_fd.h"

namespace morvane {

class SocketBus final : public Bus {
public:
    static OpenedBus open(const std::string& path, std::uint8_t address);

private:
    SocketBus(std::string path, std::uint8_t address, UniqueFd fd)
        : path_(std::move(path)), address_(address), fd_(std::move(fd)) {}
    std::string transaction(std::span<const std::uint8_t> bytes) override;

    std::string path_;
    std::uint8_t address_;
    UniqueFd fd_;
};

}  // namespace morvane
