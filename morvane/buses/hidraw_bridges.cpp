#include "morvane/buses/hidraw_bridges.h"

#include <fcntl.h>
#include <linux/hidraw.h>
#include <poll.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include "morvane/buses/exclusion.h"
#include "morvane/buses/hid/hid_bus.h"
#include "morvane/buses/platform_bridges.h"

namespace morvane {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

HidResult failed(int error) {
    return {error == ENODEV || error == ENXIO || error == ESHUTDOWN ? HidStatus::gone
                                                                    : HidStatus::failed,
            error};
}

// A line of the HID device's uevent: HID_ID=0003:000010C4:0000EA90, HID_UNIQ=SERIAL.
std::string ueventValue(const fs::path& device, const std::string& key) {
    std::ifstream file(device / "uevent");
    std::string line;
    while (std::getline(file, line)) {
        if (line.rfind(key + "=", 0) == 0) {
            return line.substr(key.size() + 1);
        }
    }
    return {};
}

struct UsbId {
    std::uint16_t vendor = 0;
    std::uint16_t product = 0;
};

// Asked of the node itself; from sysfs where it cannot be opened (no udev rule).
std::optional<UsbId> usbIdOf(int fd, const fs::path& hidDevice) {
    if (fd >= 0) {
        hidraw_devinfo info{};
        if (::ioctl(fd, HIDIOCGRAWINFO, &info) == 0) {
            return UsbId{static_cast<std::uint16_t>(info.vendor),
                         static_cast<std::uint16_t>(info.product)};
        }
    }
    const std::string id = ueventValue(hidDevice, "HID_ID");  // BUS:VENDOR:PRODUCT, in hex
    const auto first = id.find(':');
    const auto second = id.find(':', first + 1);
    if (first == std::string::npos || second == std::string::npos) {
        return std::nullopt;
    }
    return UsbId{
        static_cast<std::uint16_t>(std::strtoul(id.substr(first + 1).c_str(), nullptr, 16)),
        static_cast<std::uint16_t>(std::strtoul(id.substr(second + 1).c_str(), nullptr, 16))};
}

std::string serialOf(int fd, const fs::path& hidDevice) {
    if (fd >= 0) {
        char uniq[64] = {};
        if (::ioctl(fd, HIDIOCGRAWUNIQ(sizeof uniq - 1), uniq) >= 0 && uniq[0]) {
            return uniq;
        }
    }
    return ueventValue(hidDevice, "HID_UNIQ");
}

// The kernel's driver bound to the HID device, and the i2c adapter it made.
void heldBy(const BridgeKind& kind, const fs::path& hidDevice, const std::string& devDir,
            PluggedBridge& bridge) {
    std::error_code error;
    const fs::path driver = fs::read_symlink(hidDevice / "driver", error);
    bridge.heldByKernel = !error && driver.filename() == kind.kernelDriver;
    for (const auto& entry : fs::directory_iterator(hidDevice, error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("i2c-", 0) == 0) {
            bridge.heldByKernel = true;
            if (fs::exists(fs::path(devDir) / name)) {
                bridge.adapter = (fs::path(devDir) / name).string();
            }
        }
    }
}

// The FT260's I2C is its first interface; the second, where it is there, is its UART.
bool isUartInterface(const BridgeKind& kind, const fs::path& hidDevice) {
    std::ifstream file(hidDevice.parent_path() / "bInterfaceNumber");
    int number = 0;
    return kind.word == "ft260" && (file >> number) && number != 0;
}

}  // namespace

std::string bridgeLockPath(const std::string& bridge, std::optional<std::uint8_t> address) {
    std::string name;
    for (const char c : bridge) {
        const bool plain =
            (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
        name += plain ? c : '_';
    }
    char at[16] = ".lock";
    if (address) {
        std::snprintf(at, sizeof at, "-0x%02x.lock", *address);
    }
    return std::string(kLockDirectory) + "/morvane-hid-" + name + at;
}

std::vector<PluggedBridge> listHidrawBridges(const std::string& devDir, const std::string& sysDir) {
    std::vector<std::pair<unsigned long, PluggedBridge>> found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(devDir, error)) {
        const std::string file = entry.path().filename().string();
        if (file.rfind("hidraw", 0) != 0 || file.size() == 6 ||
            file.find_first_not_of("0123456789", 6) != std::string::npos) {
            continue;
        }
        std::error_code none;
        const fs::path hidDevice = fs::canonical(fs::path(sysDir) / file / "device", none);
        const wire::UniqueFd fd{::open(entry.path().c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC)};
        const std::optional<UsbId> id = usbIdOf(fd.get(), hidDevice);
        const BridgeKind* kind = id ? bridgeKindOf(id->vendor, id->product) : nullptr;
        if (!kind || isUartInterface(*kind, hidDevice)) {
            continue;
        }
        PluggedBridge bridge;
        bridge.kind = kind;
        bridge.serial = serialOf(fd.get(), hidDevice);
        bridge.path = entry.path().string();
        bridge.road = "hidraw";
        heldBy(*kind, hidDevice, devDir, bridge);
        found.emplace_back(std::strtoul(file.c_str() + 6, nullptr, 10), std::move(bridge));
    }
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<PluggedBridge> bridges;
    for (auto& [number, bridge] : found) {
        bridges.push_back(std::move(bridge));
    }
    return bridges;
}

OpenResult openHidrawBridge(const PluggedBridge& bridge, const std::vector<PluggedBridge>& all,
                            std::uint8_t address) {
    const std::string device = bridgeDevice(bridge, all);
    wire::UniqueFd fd{::open(bridge.path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC)};
    if (!fd) {
        BusError error = systemError(device, Step::open, address, errno);
        error.adapterName = std::string(bridge.kind->name) + " on " + bridge.path;
        return {nullptr, error};
    }
    // Its lock files by kind and serial, whatever node it comes back as; by
    // the node's device number where it has no serial of its own.
    std::optional<std::string> lockName =
        bridge.serial.empty() || device.substr(device.rfind(':') + 1) != bridge.serial
            ? adapterLockName(fd.get())
            : std::optional<std::string>(std::string(bridge.kind->word) + "-" + bridge.serial);
    // Opened when first asked for, by address, and kept with the bus.
    auto files = std::make_shared<std::map<std::uint8_t, wire::UniqueFd>>();
    auto lockFile = [files, lockName](std::uint8_t at) {
        if (!lockName) {
            return -1;
        }
        auto found = files->find(at);
        if (found == files->end()) {
            found = files->emplace(at, openLockFile(bridgeLockPath(*lockName, at))).first;
        }
        return found->second.get();
    };
    // The whole bridge's, held for each transaction: kept open with the bus.
    const auto bridgeFile = std::make_shared<wire::UniqueFd>(
        lockName ? openLockFile(bridgeLockPath(*lockName)) : wire::UniqueFd{});
    auto holdBridge = [bridgeFile]() -> std::shared_ptr<void> {
        return std::make_shared<Exclusive>(bridgeFile->get());
    };
    HidBus::Identity identity{device, std::string(bridge.kind->name) + " on " + bridge.path, device,
                              std::move(lockFile), std::move(holdBridge)};
    return HidBus::open(
        *bridge.kind, std::make_unique<HidrawReports>(std::move(fd), bridge.kind->numberedReports),
        std::move(identity), address);
}

std::vector<PluggedBridge> listPlatformBridges() {
    return listHidrawBridges();
}

OpenResult openPlatformBridge(const PluggedBridge& bridge, const std::vector<PluggedBridge>& all,
                              std::uint8_t address) {
    return openHidrawBridge(bridge, all, address);
}

HidResult HidrawReports::send(std::span<const std::uint8_t> report) {
    for (;;) {
        const ssize_t written = ::write(fd_.get(), report.data(), report.size());
        if (written == static_cast<ssize_t>(report.size())) {
            return {};
        }
        if (written >= 0) {
            return {HidStatus::failed, EIO};
        }
        if (errno != EINTR) {
            return failed(errno);
        }
    }
}

HidResult HidrawReports::receive(std::vector<std::uint8_t>& report,
                                 std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    std::uint8_t buffer[1 + 64];
    std::uint8_t* const into = numbered_ ? buffer : buffer + 1;
    buffer[0] = 0;
    for (;;) {
        const ssize_t got = ::read(fd_.get(), into, numbered_ ? sizeof buffer : sizeof buffer - 1);
        if (got > 0) {
            report.assign(buffer, into + got);
            return {};
        }
        if (got == 0) {
            return {HidStatus::gone, ENODEV};
        }
        if (errno != EAGAIN && errno != EINTR) {
            return failed(errno);
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            return {HidStatus::timedOut, ETIMEDOUT};
        }
        pollfd waiting{fd_.get(), POLLIN, 0};
        if (::poll(&waiting, 1, static_cast<int>(left.count())) > 0 &&
            (waiting.revents & (POLLHUP | POLLERR | POLLNVAL))) {
            return {HidStatus::gone, ENODEV};
        }
    }
}

HidResult HidrawReports::setFeature(std::span<const std::uint8_t> report) {
    std::vector<std::uint8_t> copy(report.begin(), report.end());
    if (::ioctl(fd_.get(), HIDIOCSFEATURE(copy.size()), copy.data()) < 0) {
        return failed(errno);
    }
    return {};
}

HidResult HidrawReports::getFeature(std::span<std::uint8_t> report) {
    if (::ioctl(fd_.get(), HIDIOCGFEATURE(report.size()), report.data()) < 0) {
        return failed(errno);
    }
    return {};
}

}  // namespace morvane
