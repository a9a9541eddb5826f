#include "lcdsim-run/bus_device.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <vector>

#include "lcdsim-run/i2c_dev_file.h"

namespace lcdrun {

namespace {

using Client = GRef<UMockdevIoctlClient>;
using Data = GRef<UMockdevIoctlData>;

constexpr const char* kFileKey = "lcdsim-run-i2c-dev-file";

template <typename T>
T valueAt(const UMockdevIoctlData* data, std::size_t offset = 0);

// No program can map memory below this (vm.mmap_min_addr).
std::uintptr_t lowestMappable() {
    static const std::uintptr_t lowest = [] {
        std::uintptr_t value = 4096;
        std::ifstream("/proc/sys/vm/mmap_min_addr") >> value;
        return std::max<std::uintptr_t>(value, 1);
    }();
    return lowest;
}

// The caller's memory that a pointer at offset in data points to; empty when it
// cannot be read (a bad pointer: EFAULT, as the kernel says). umockdev's preload
// ends the caller for a pointer it cannot read: one that cannot be mapped
// memory is answered here. Others bad (unmapped, or read-only where a result
// goes) still end it.
Data resolve(UMockdevIoctlData* data, std::size_t offset, std::size_t length) {
    if (valueAt<std::uintptr_t>(data, offset) < lowestMappable()) {
        return {};
    }
    GError* error = nullptr;
    UMockdevIoctlData* resolved = umockdev_ioctl_data_resolve(data, offset, length, &error);
    if (error) {
        g_error_free(error);
    }
    return Data::adopt(resolved);
}

template <typename T>
T valueAt(const UMockdevIoctlData* data, std::size_t offset) {
    T value{};
    if (data->data_len >= 0 && offset + sizeof value <= static_cast<std::size_t>(data->data_len)) {
        std::memcpy(&value, data->data + offset, sizeof value);
    }
    return value;
}

void complete(const Client& client, long result) {
    if (result < 0) {
        umockdev_ioctl_client_complete(client.get(), -1, static_cast<gint>(-result));
    } else {
        umockdev_ioctl_client_complete(client.get(), result, 0);
    }
}

}  // namespace

BusDevice::BusDevice(const AdapterKind& kind, std::unique_ptr<LcdsimLink> link)
    : link_(std::move(link)),
      adapter_(kind, *link_),
      handler_(GRef<UMockdevIoctlBase>::adopt(umockdev_ioctl_base_new())) {
    g_signal_connect(handler_.get(), "handle-ioctl", G_CALLBACK(onIoctl), this);
    g_signal_connect(handler_.get(), "handle-read", G_CALLBACK(onRead), this);
    g_signal_connect(handler_.get(), "handle-write", G_CALLBACK(onWrite), this);
}

BusDevice::~BusDevice() {
    g_signal_handlers_disconnect_by_data(handler_.get(), this);
}

gboolean BusDevice::onIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self) {
    static_cast<BusDevice*>(self)->ioctl(client);
    return TRUE;
}

gboolean BusDevice::onRead(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self) {
    static_cast<BusDevice*>(self)->readOrWrite(client, true);
    return TRUE;
}

gboolean BusDevice::onWrite(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self) {
    static_cast<BusDevice*>(self)->readOrWrite(client, false);
    return TRUE;
}

namespace {

// What i2c-dev keeps for one open file, made at its first call; the worker is
// the only one to touch it.
I2cDevFile& fileOf(UMockdevIoctlClient* client, VirtualAdapter& adapter) {
    auto* file = static_cast<I2cDevFile*>(g_object_get_data(G_OBJECT(client), kFileKey));
    if (!file) {
        file = std::make_unique<I2cDevFile>(adapter).release();
        g_object_set_data_full(G_OBJECT(client), kFileKey, file,
                               [](gpointer owned) { delete static_cast<I2cDevFile*>(owned); });
    }
    return *file;
}

}  // namespace

void BusDevice::readOrWrite(UMockdevIoctlClient* client, bool read) {
    // The buffer, already here: what was written, or room for what is read.
    const Data buffer = Data::share(umockdev_ioctl_client_get_arg(client));
    worker_.post([this, client = Client::share(client), buffer, read] {
        I2cDevFile& file = fileOf(client.get(), adapter_);
        const std::span<std::uint8_t> bytes(buffer.get()->data,
                                            static_cast<std::size_t>(buffer.get()->data_len));
        complete(client, read ? file.read(bytes) : file.write(bytes));
    });
}

void BusDevice::ioctl(UMockdevIoctlClient* client) {
    const gulong request = umockdev_ioctl_client_get_request(client);
    UMockdevIoctlData* argument = umockdev_ioctl_client_get_arg(client);
    const Client caller = Client::share(client);
    const auto fail = [&](long error) { complete(caller, error); };

    if (request == I2C_FUNCS) {
        const Data functionality = resolve(argument, 0, sizeof(unsigned long));
        if (!functionality) {
            return fail(-EFAULT);
        }
        worker_.post([this, caller, functionality] {
            const unsigned long value = fileOf(caller.get(), adapter_).functionality();
            std::memcpy(functionality.get()->data, &value, sizeof value);
            complete(caller, 0);
        });
        return;
    }

    if (request == I2C_RDWR) {
        const Data transfer = resolve(argument, 0, sizeof(i2c_rdwr_ioctl_data));
        if (!transfer) {
            return fail(-EFAULT);
        }
        const auto rdwr = valueAt<i2c_rdwr_ioctl_data>(transfer.get());
        // As i2c-dev, what it checks before it copies the messages in.
        if (const long refused =
                I2cDevFile::checkRdwr(adapter_.functionality(), rdwr.msgs == nullptr, rdwr.nmsgs)) {
            return fail(refused);
        }
        const Data messages = resolve(transfer.get(), offsetof(i2c_rdwr_ioctl_data, msgs),
                                      rdwr.nmsgs * sizeof(i2c_msg));
        if (!messages) {
            return fail(-EFAULT);
        }
        std::vector<Data> buffers;
        std::vector<Message> parts;
        for (std::uint32_t i = 0; i < rdwr.nmsgs; ++i) {
            const std::size_t at = i * sizeof(i2c_msg);
            const auto message = valueAt<i2c_msg>(messages.get(), at);
            if (const long refused = I2cDevFile::checkMessage(message)) {
                return fail(refused);
            }
            Message part{message.addr, message.flags, {}};
            if (message.len > 0) {
                Data buffer = resolve(messages.get(), at + offsetof(i2c_msg, buf), message.len);
                if (!buffer) {
                    return fail(-EFAULT);
                }
                part.buffer = std::span(buffer.get()->data, message.len);
                buffers.push_back(std::move(buffer));
            }
            parts.push_back(part);
        }
        worker_.post([this, caller, transfer, messages, buffers, parts]() mutable {
            complete(caller, fileOf(caller.get(), adapter_).rdwr(parts));
        });
        return;
    }

    if (request == I2C_SMBUS) {
        const Data call = resolve(argument, 0, sizeof(i2c_smbus_ioctl_data));
        if (!call) {
            return fail(-EFAULT);
        }
        const auto smbus = valueAt<i2c_smbus_ioctl_data>(call.get());
        const SmbusData copied = smbusData(smbus.read_write, smbus.size);
        if (copied.error) {
            return fail(copied.error);
        }
        Data data;
        if (copied.size > 0) {
            if (!smbus.data) {
                return fail(-EINVAL);
            }
            data = resolve(call.get(), offsetof(i2c_smbus_ioctl_data, data), copied.size);
            if (!data) {
                return fail(-EFAULT);
            }
        }
        worker_.post([this, caller, call, data, smbus, copied] {
            // i2c-dev works on a copy, and gives back only what the call returns.
            i2c_smbus_data local{};
            if (copied.in) {
                std::memcpy(&local, data.get()->data, copied.size);
            }
            const long result = fileOf(caller.get(), adapter_)
                                    .smbus(smbus.read_write, smbus.command, smbus.size,
                                           copied.size ? &local : nullptr);
            if (result == 0 && copied.out) {
                std::memcpy(data.get()->data, &local, copied.size);  // synced back on completion
            }
            complete(caller, result);
        });
        return;
    }

    // The requests that take a number, and those i2c-dev does not know.
    const auto value = valueAt<unsigned long>(argument);
    worker_.post([this, caller, request, value] {
        complete(caller, fileOf(caller.get(), adapter_).setting(request, value));
    });
}

}  // namespace lcdrun
