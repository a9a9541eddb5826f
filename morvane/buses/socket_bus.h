// The virtual display's bus (wire/framing.h): each transaction is one packet on a
// Unix socket, answered by one packet. Every wait for the other end has one
// deadline, so a stopped display can never freeze the program.
#pragma once

#include <sys/uio.h>

#include <chrono>
#include <string>

#include "morvane/buses/bus.h"
#include "wire/unique_fd.h"

namespace morvane {

class SocketBus final : public Bus {
public:
    // How long the other end may keep silent, over the transaction's own time on
    // the slowest wire the display may be paced at.
    static constexpr std::chrono::milliseconds kTimeLimit{2000};
    static std::chrono::milliseconds timeLimit(std::size_t bytes);

    // connectPath is where to connect, which may differ from the path shown in
    // messages (a path through an already opened directory); address names the
    // display in a failure to connect.
    static OpenResult open(const std::string& path, const std::string& connectPath,
                           std::uint8_t address);

    BusResult write(std::uint8_t address, std::span<const std::uint8_t> bytes) override;
    BusResult read(std::uint8_t address, std::span<std::uint8_t> into) override;
    // One for the whole socket, whatever the address.
    int lockFile(std::uint8_t) override { return lockFile_.get(); }

private:
    SocketBus(std::string path, wire::UniqueFd fd, wire::UniqueFd lockFile)
        : Bus(std::move(path)), fd_(std::move(fd)), lockFile_(std::move(lockFile)) {}
    BusResult transact(std::uint8_t address, Step step, std::span<const iovec> request,
                       std::span<std::uint8_t> readInto, std::chrono::milliseconds limit);

    wire::UniqueFd fd_;
    wire::UniqueFd lockFile_;
};

}  // namespace morvane
