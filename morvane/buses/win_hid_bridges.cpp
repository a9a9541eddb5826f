#include "morvane/buses/win_hid_bridges.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cwctype>
#include <map>
#include <memory>

#include "morvane/buses/exclusion.h"
#include "morvane/buses/hid/hid_bus.h"
#include "morvane/buses/platform_bridges.h"

namespace morvane {

namespace {

// Device interface paths are ASCII: \\?\hid#vid_10c4&pid_ea90#...
std::string narrowed(const std::wstring& wide) {
    std::string text;
    for (const wchar_t c : wide) {
        text += c < 0x80 ? static_cast<char>(c) : '?';
    }
    return text;
}

std::wstring widened(const std::string& text) {
    return std::wstring(text.begin(), text.end());
}

std::wstring lowered(std::wstring text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
    return text;
}

// The FT260's I2C is its first interface (mi_00); its second, where there is
// one, is its UART.
bool isUartInterface(const BridgeKind& kind, const std::wstring& path) {
    const std::wstring lower = lowered(path);
    return kind.word == "ft260" && lower.find(L"&mi_") != std::wstring::npos &&
           lower.find(L"&mi_00") == std::wstring::npos;
}

class Handle {
public:
    Handle(Win32Hid& calls, HANDLE handle) : calls_(calls), handle_(handle) {}
    ~Handle() {
        if (*this) {
            calls_.CloseHandle(handle_);
        }
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    explicit operator bool() const { return handle_ && handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle_; }
    HANDLE release() { return std::exchange(handle_, INVALID_HANDLE_VALUE); }

private:
    Win32Hid& calls_;
    HANDLE handle_;
};

// What one bridge plugged in is, asked with no access rights: allowed even
// where another program has it open.
std::optional<PluggedBridge> bridgeAt(Win32Hid& calls, const std::wstring& path) {
    const Handle device(
        calls, calls.CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, 0, nullptr));
    if (!device) {
        return std::nullopt;
    }
    HIDD_ATTRIBUTES attributes{};
    attributes.Size = sizeof attributes;
    if (!calls.HidD_GetAttributes(device.get(), &attributes)) {
        return std::nullopt;
    }
    const BridgeKind* kind = bridgeKindOf(attributes.VendorID, attributes.ProductID);
    if (!kind || isUartInterface(*kind, path)) {
        return std::nullopt;
    }
    PluggedBridge bridge;
    bridge.kind = kind;
    bridge.path = narrowed(path);
    wchar_t serial[127] = {};  // USB's longest string descriptor
    if (calls.HidD_GetSerialNumberString(device.get(), serial, sizeof serial - sizeof *serial)) {
        bridge.serial = narrowed(serial);
    }
    return bridge;
}

}  // namespace

int errnoOf(DWORD error) {
    switch (error) {
        case ERROR_DEVICE_NOT_CONNECTED:
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_BAD_COMMAND:
            return ENODEV;
        case ERROR_ACCESS_DENIED:
            return EACCES;
        case ERROR_SHARING_VIOLATION:
            return EBUSY;
        default:
            return EIO;
    }
}

std::vector<PluggedBridge> listWinHidBridges(Win32Hid& calls) {
    std::vector<PluggedBridge> bridges;
    GUID hid{};
    calls.HidD_GetHidGuid(&hid);
    const HDEVINFO set =
        calls.SetupDiGetClassDevsW(&hid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (set == INVALID_HANDLE_VALUE) {
        return bridges;
    }
    for (DWORD index = 0;; ++index) {
        SP_DEVICE_INTERFACE_DATA data{};
        data.cbSize = sizeof data;
        if (!calls.SetupDiEnumDeviceInterfaces(set, nullptr, &hid, index, &data)) {
            break;
        }
        DWORD size = 0;
        calls.SetupDiGetDeviceInterfaceDetailW(set, &data, nullptr, 0, &size, nullptr);
        if (size < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W)) {
            continue;
        }
        std::vector<std::uint8_t> buffer(size);
        auto* detail = reinterpret_cast<PSP_DEVICE_INTERFACE_DETAIL_DATA_W>(buffer.data());
        detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
        if (!calls.SetupDiGetDeviceInterfaceDetailW(set, &data, detail, size, nullptr, nullptr)) {
            continue;
        }
        if (std::optional<PluggedBridge> bridge = bridgeAt(calls, detail->DevicePath)) {
            bridges.push_back(std::move(*bridge));
        }
    }
    calls.SetupDiDestroyDeviceInfoList(set);
    return bridges;
}

// Programs take turns on a bridge through named mutexes, as through lock files
// on Linux: one for each display address behind it, one for the whole bridge,
// held for each transaction. Named after the bridge's device name (its kind and
// serial), whatever interface path it comes back at; opened when first asked
// for, and kept with the bus.
class BridgeMutexes {
public:
    explicit BridgeMutexes(const std::string& device) : stem_("Local\\morvane-") {
        for (const char c : device) {
            stem_ += c == '\\' || c == ':' ? '-' : c;  // a name holds no backslash
        }
    }
    ~BridgeMutexes() {
        for (const auto& [key, mutex] : opened_) {
            ::CloseHandle(mutex);
        }
    }
    BridgeMutexes(const BridgeMutexes&) = delete;
    BridgeMutexes& operator=(const BridgeMutexes&) = delete;

    static constexpr int kWholeBridge = -1;
    // kNoLock where the system gives none: driven without exclusion.
    LockHandle forKey(int key) {
        if (const auto open = opened_.find(key); open != opened_.end()) {
            return open->second;
        }
        std::string name = stem_;
        if (key != kWholeBridge) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "-0x%02x", key);
            name += hex;
        }
        HANDLE mutex = ::CreateMutexA(nullptr, FALSE, name.c_str());
        if (!mutex) {
            return kNoLock;
        }
        opened_[key] = mutex;
        return mutex;
    }

private:
    std::string stem_;
    std::map<int, HANDLE> opened_;
};

OpenResult openWinHidBridge(const PluggedBridge& bridge, const std::vector<PluggedBridge>& all,
                            std::uint8_t address, Win32Hid& calls) {
    const std::string device = bridgeDevice(bridge, all);
    const std::string name(bridge.kind->name);
    const auto failure = [&](DWORD error) {
        BusError failed = systemError(device, Step::open, address, errnoOf(error));
        failed.adapterName = name;
        return OpenResult{nullptr, failed};
    };
    Handle handle(calls,
                  calls.CreateFileW(widened(bridge.path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_OVERLAPPED, nullptr));
    if (!handle) {
        return failure(calls.GetLastError());
    }
    PHIDP_PREPARSED_DATA preparsed = nullptr;
    if (!calls.HidD_GetPreparsedData(handle.get(), &preparsed)) {
        return failure(calls.GetLastError());
    }
    HIDP_CAPS caps{};
    const NTSTATUS got = calls.HidP_GetCaps(preparsed, &caps);
    calls.HidD_FreePreparsedData(preparsed);
    if (got != HIDP_STATUS_SUCCESS) {
        return failure(ERROR_GEN_FAILURE);
    }
    const auto mutexes = std::make_shared<BridgeMutexes>(device);
    auto lockFile = [mutexes](std::uint8_t at) { return mutexes->forKey(at); };
    auto holdBridge = [mutexes]() -> std::shared_ptr<void> {
        return std::make_shared<Exclusive>(mutexes->forKey(BridgeMutexes::kWholeBridge));
    };
    return HidBus::open(
        *bridge.kind, std::make_unique<WinHidReports>(calls, handle.release(), caps),
        {device, name, device, std::move(lockFile), std::move(holdBridge)}, address);
}

std::vector<PluggedBridge> listPlatformBridges() {
    return listWinHidBridges(realWin32Hid());
}

OpenResult openPlatformBridge(const PluggedBridge& bridge, const std::vector<PluggedBridge>& all,
                              std::uint8_t address) {
    return openWinHidBridge(bridge, all, address, realWin32Hid());
}

WinHidReports::WinHidReports(Win32Hid& calls, HANDLE device, const HIDP_CAPS& caps)
    : calls_(calls),
      device_(device),
      event_(calls.CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      caps_(caps) {}

WinHidReports::~WinHidReports() {
    calls_.CancelIo(device_);
    calls_.CloseHandle(device_);
    if (event_) {
        calls_.CloseHandle(event_);
    }
}

HidResult WinHidReports::failed(DWORD error) const {
    const int code = errnoOf(error);
    return {code == ENODEV ? HidStatus::gone : HidStatus::failed, code};
}

HidResult WinHidReports::finish(BOOL begun, OVERLAPPED& overlapped, DWORD& done,
                                std::chrono::milliseconds timeout) {
    if (!begun) {
        const DWORD error = calls_.GetLastError();
        if (error != ERROR_IO_PENDING) {
            return failed(error);
        }
        if (calls_.WaitForSingleObject(event_, static_cast<DWORD>(timeout.count())) !=
            WAIT_OBJECT_0) {
            // Given up on: cancelled, and its end waited for, so that the
            // buffer and the OVERLAPPED may go.
            calls_.CancelIo(device_);
            calls_.GetOverlappedResult(device_, &overlapped, &done, TRUE);
            return {HidStatus::timedOut, ETIMEDOUT};
        }
    }
    if (!calls_.GetOverlappedResult(device_, &overlapped, &done, FALSE)) {
        return failed(calls_.GetLastError());
    }
    return {};
}

HidResult WinHidReports::send(std::span<const std::uint8_t> report) {
    std::vector<std::uint8_t> padded(report.begin(), report.end());
    padded.resize(std::max<std::size_t>(padded.size(), caps_.OutputReportByteLength), 0);
    OVERLAPPED overlapped{};
    overlapped.hEvent = event_;
    DWORD done = 0;
    const BOOL begun = calls_.WriteFile(device_, padded.data(), static_cast<DWORD>(padded.size()),
                                        nullptr, &overlapped);
    return finish(begun, overlapped, done, kReportWait);
}

HidResult WinHidReports::receive(std::vector<std::uint8_t>& report,
                                 std::chrono::milliseconds timeout) {
    std::vector<std::uint8_t> buffer(std::max<std::size_t>(caps_.InputReportByteLength, 1));
    OVERLAPPED overlapped{};
    overlapped.hEvent = event_;
    DWORD done = 0;
    const BOOL begun = calls_.ReadFile(device_, buffer.data(), static_cast<DWORD>(buffer.size()),
                                       nullptr, &overlapped);
    if (HidResult finished = finish(begun, overlapped, done, timeout); !finished) {
        return finished;
    }
    buffer.resize(std::min<std::size_t>(done, buffer.size()));
    report = std::move(buffer);
    return {};
}

HidResult WinHidReports::setFeature(std::span<const std::uint8_t> report) {
    std::vector<std::uint8_t> padded(report.begin(), report.end());
    padded.resize(std::max<std::size_t>(padded.size(), caps_.FeatureReportByteLength), 0);
    if (!calls_.HidD_SetFeature(device_, padded.data(), static_cast<ULONG>(padded.size()))) {
        return failed(calls_.GetLastError());
    }
    return {};
}

HidResult WinHidReports::getFeature(std::span<std::uint8_t> report) {
    std::vector<std::uint8_t> padded(report.begin(), report.end());
    padded.resize(std::max<std::size_t>(padded.size(), caps_.FeatureReportByteLength), 0);
    if (!calls_.HidD_GetFeature(device_, padded.data(), static_cast<ULONG>(padded.size()))) {
        return failed(calls_.GetLastError());
    }
    std::copy_n(padded.begin(), report.size(), report.begin());
    return {};
}

}  // namespace morvane
