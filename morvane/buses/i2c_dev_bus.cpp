#include "morvane/buses/i2c_dev_bus.h"

#include <fcntl.h>
#include <linux/i2c-dev.h>
#include <linux/i2c.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "morvane/buses/adapters.h"
#include "morvane/buses/exclusion.h"

namespace morvane {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A missing acknowledge is ENXIO or EREMOTEIO, or an EIO that comes back at
// once, as several drivers report one.
constexpr auto kAtOnce = 10ms;
// A transfer that fails only after this long waited on the bus itself.
constexpr auto kStuckAfter = 100ms;

bool timedOut(int error, Clock::duration took) {
    return error == ETIMEDOUT || error == EAGAIN || error == EBUSY || took > kStuckAfter;
}

// How bridges refuse a write longer than they take, before any start condition.
bool refusesLength(int error) {
    return error == EINVAL || error == EOPNOTSUPP || error == EMSGSIZE;
}

// The SMBus I2C block write: a command byte and at most 32 more.
constexpr std::size_t kLongestBlockWrite = 1 + I2C_SMBUS_BLOCK_MAX;

// Limits learned, by adapter, for the rest of the process: an adapter reached
// anew takes what it took before, unless another was plugged in under its name
// (its kernel name, its device number or the device it hangs from differ).
// Never destroyed: the exit's drain may still write to it after the process's
// statics are gone.
template <class Limit>
struct KnownLimits {
    struct Known {
        AdapterIdentity identity;
        Limit limit;
    };
    std::mutex mutex;
    std::map<std::string, Known> byDevice;
};

template <class Limit>
KnownLimits<Limit>& knownLimits() {
    static KnownLimits<Limit>& limits = *std::make_unique<KnownLimits<Limit>>().release();
    return limits;
}

int smbus(int fd, std::uint8_t readWrite, std::uint8_t command, std::uint32_t size,
          i2c_smbus_data* data) {
    i2c_smbus_ioctl_data call{readWrite, command, size, data};
    return ::ioctl(fd, I2C_SMBUS, &call);
}

}  // namespace

I2cDevBus::I2cDevBus(std::string device, AdapterIdentity identity, wire::UniqueFd fd,
                     unsigned long functions, std::optional<std::string> lockName)
    : Bus(std::move(device), identity.name),
      identity_(std::move(identity)),
      fd_(std::move(fd)),
      functions_(functions),
      lockName_(std::move(lockName)) {
    auto& known = knownLimits<LengthLimit>();
    std::lock_guard lock(known.mutex);
    if (const auto found = known.byDevice.find(this->device()); found != known.byDevice.end()) {
        if (found->second.identity == identity_) {
            length_ = found->second.limit;
        } else {
            known.byDevice.erase(found);
        }
    }
}

OpenResult I2cDevBus::open(const std::string& device, std::uint8_t address) {
    wire::UniqueFd fd{::open(device.c_str(), O_RDWR | O_CLOEXEC)};
    if (!fd) {
        return {nullptr, systemError(device, Step::open, address, errno)};
    }
    // An adapter that cannot say is taken for a plain I2C one, as it always was.
    unsigned long functions = 0;
    if (::ioctl(fd.get(), I2C_FUNCS, &functions) < 0) {
        functions = I2C_FUNC_I2C;
    }
    AdapterIdentity identity = adapterIdentity(device);
    struct stat info {};
    if (::fstat(fd.get(), &info) == 0) {
        identity.number = info.st_rdev;
    }
    std::optional<std::string> lockName = adapterLockName(fd.get());
    return {std::unique_ptr<Bus>(new I2cDevBus(device, std::move(identity), std::move(fd),
                                               functions, std::move(lockName))),
            {}};
}

int I2cDevBus::lockFile(std::uint8_t address) {
    if (!lockName_) {
        return -1;
    }
    auto found = lockFiles_.find(address);
    if (found == lockFiles_.end()) {
        found =
            lockFiles_.emplace(address, openLockFile(adapterLockPath(*lockName_, address))).first;
    }
    return found->second.get();
}

std::size_t I2cDevBus::longestWrite() const {
    if (functions_ & I2C_FUNC_I2C) {
        return kMaxTransaction;
    }
    if (functions_ & I2C_FUNC_SMBUS_WRITE_I2C_BLOCK) {
        return kLongestBlockWrite;
    }
    if (functions_ & I2C_FUNC_SMBUS_WRITE_BYTE_DATA) {
        return 2;
    }
    return 1;
}

void I2cDevBus::rememberLimit(const LengthLimit& limit) {
    auto& known = knownLimits<LengthLimit>();
    std::lock_guard lock(known.mutex);
    known.byDevice[device()] = {identity_, limit};
}

// I2C_SLAVE, not I2C_SLAVE_FORCE: an address a kernel driver holds is refused.
BusResult I2cDevBus::select(std::uint8_t address) {
    if (selected_ == address) {
        return {};
    }
    if (::ioctl(fd_.get(), I2C_SLAVE, static_cast<unsigned long>(address)) < 0) {
        return failure(BusStatus::failed, Step::select, address, errno);
    }
    selected_ = address;
    return {};
}

// The same bytes on the wire either way: a send byte is a one-byte write, a
// write byte data two bytes, an I2C block write its command and the rest.
int I2cDevBus::transfer(std::span<const std::uint8_t> bytes) {
    if (functions_ & I2C_FUNC_I2C) {
        for (;;) {
            const ssize_t written = ::write(fd_.get(), bytes.data(), bytes.size());
            if (written == static_cast<ssize_t>(bytes.size())) {
                return 0;
            }
            if (written >= 0) {
                bytes = bytes.subspan(static_cast<std::size_t>(written));
                if (written == 0) {
                    errno = EIO;
                    return -1;
                }
                continue;
            }
            if (errno != EINTR) {
                return -1;
            }
        }
    }
    int done;
    if (bytes.size() == 1 && (functions_ & I2C_FUNC_SMBUS_WRITE_BYTE)) {
        done = smbus(fd_.get(), I2C_SMBUS_WRITE, bytes[0], I2C_SMBUS_BYTE, nullptr);
    } else if (bytes.size() == 2 && (functions_ & I2C_FUNC_SMBUS_WRITE_BYTE_DATA)) {
        i2c_smbus_data data{};
        data.byte = bytes[1];
        done = smbus(fd_.get(), I2C_SMBUS_WRITE, bytes[0], I2C_SMBUS_BYTE_DATA, &data);
    } else if (bytes.size() >= 2 && bytes.size() <= kLongestBlockWrite &&
               (functions_ & I2C_FUNC_SMBUS_WRITE_I2C_BLOCK)) {
        i2c_smbus_data data{};
        data.block[0] = static_cast<std::uint8_t>(bytes.size() - 1);
        std::copy(bytes.begin() + 1, bytes.end(), data.block + 1);
        done = smbus(fd_.get(), I2C_SMBUS_WRITE, bytes[0], I2C_SMBUS_I2C_BLOCK_DATA, &data);
    } else {
        errno = EOPNOTSUPP;
        return -1;
    }
    return done < 0 ? -1 : 0;
}

int I2cDevBus::transfer(std::span<std::uint8_t> into) {
    if (functions_ & I2C_FUNC_I2C) {
        ssize_t got;
        while ((got = ::read(fd_.get(), into.data(), into.size())) < 0 && errno == EINTR) {
        }
        if (got == static_cast<ssize_t>(into.size())) {
            return 0;
        }
        if (got >= 0) {
            errno = EIO;
        }
        return -1;
    }
    if (!(functions_ & I2C_FUNC_SMBUS_READ_BYTE)) {
        errno = EOPNOTSUPP;
        return -1;
    }
    // Byte after byte, each a receive byte: an expander's register pointer steps
    // on between them as within one read, and a PCF8574 gives its pins each time.
    for (std::uint8_t& byte : into) {
        i2c_smbus_data data{};
        if (smbus(fd_.get(), I2C_SMBUS_READ, 0, I2C_SMBUS_BYTE, &data) < 0) {
            return -1;
        }
        byte = data.byte;
    }
    return 0;
}

// How a failed transfer reads. ENODEV is an adapter that was unplugged. A write
// refused for its length, or failing with EIO right after a shorter one to the
// same slave went through (a bridge's driver that says so), is retried shorter.
BusResult I2cDevBus::transferFailure(Step step, std::uint8_t address, std::size_t length, int error,
                                     Clock::duration took) const {
    if (step == Step::write && length > 1 &&
        (refusesLength(error) || (error == EIO && lastWrite_ && lastWrite_->first == address &&
                                  lastWrite_->second < length))) {
        return failure(BusStatus::tooLong, step, address, error);
    }
    if (error == ENXIO || error == EREMOTEIO || (error == EIO && took < kAtOnce)) {
        return failure(BusStatus::noAnswer, step, address, error);
    }
    if (error == ENODEV) {
        return failure(BusStatus::gone, step, address, error);
    }
    BusResult failed = failure(BusStatus::failed, step, address, error);
    if (timedOut(error, took)) {
        failed.error.cause = Cause::stuck;
    }
    return failed;
}

BusResult I2cDevBus::write(std::uint8_t address, std::span<const std::uint8_t> bytes) {
    if (BusResult selected = select(address); !selected) {
        return selected;
    }
    const auto start = Clock::now();
    if (transfer(bytes) < 0) {
        const int error = errno;
        return transferFailure(Step::write, address, bytes.size(), error, Clock::now() - start);
    }
    lastWrite_ = {address, bytes.size()};
    return {};
}

bool I2cDevBus::readsMany() const {
    return functions_ & I2C_FUNC_I2C;
}

BusResult I2cDevBus::read(std::uint8_t address, std::span<std::uint8_t> into) {
    if (BusResult selected = select(address); !selected) {
        return selected;
    }
    const auto start = Clock::now();
    if (transfer(into) < 0) {
        const int error = errno;
        return transferFailure(Step::read, address, into.size(), error, Clock::now() - start);
    }
    return {};
}

}  // namespace morvane
