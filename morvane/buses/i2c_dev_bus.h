// A Linux i2c-dev adapter (/dev/i2c-N), with the slave last selected with
// I2C_SLAVE. What the adapter can do is asked once (I2C_FUNCS): one that speaks
// plain I2C takes each transaction as one write() or read(); one that speaks
// only SMBus (a PC's host) takes the same bytes on the wire as SMBus calls.
#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <optional>
#include <string>

#include "morvane/buses/adapters.h"
#include "morvane/buses/bus.h"
#include "wire/unique_fd.h"

namespace morvane {

class I2cDevBus final : public Bus {
public:
    // address only names the display in a failure to open.
    static OpenResult open(const std::string& device, std::uint8_t address);

private:
    I2cDevBus(std::string device, AdapterIdentity identity, wire::UniqueFd fd,
              unsigned long functions, std::optional<std::string> lockName);
    BusResult write(std::uint8_t address, std::span<const std::uint8_t> bytes) override;
    BusResult read(std::uint8_t address, std::span<std::uint8_t> into) override;
    bool readsMany() const override;
    int lockFile(std::uint8_t address) override;
    std::size_t longestWrite() const override;
    void rememberLimit(const LengthLimit& limit) override;

    BusResult select(std::uint8_t address);
    // One write or read transaction, as the adapter takes it: -1 and errno on failure.
    int transfer(std::span<const std::uint8_t> bytes);
    int transfer(std::span<std::uint8_t> into);
    BusResult transferFailure(Step step, std::uint8_t address, std::size_t length, int error,
                              std::chrono::steady_clock::duration took) const;

    AdapterIdentity identity_;  // what its learned limit is kept with
    wire::UniqueFd fd_;
    unsigned long functions_;              // I2C_FUNC_*
    std::optional<std::string> lockName_;  // whatever path named the adapter (exclusion.h)
    std::map<std::uint8_t, wire::UniqueFd> lockFiles_;  // by address, opened when first asked
    std::optional<std::uint8_t> selected_;
    // The last write that went, to tell a refusal for length from a missing acknowledge.
    std::optional<std::pair<std::uint8_t, std::size_t>> lastWrite_;
};

}  // namespace morvane
