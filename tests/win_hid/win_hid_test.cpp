// The Windows HID side of the bridges, against their models through a stand-in
// for its Win32 calls: the listing (SetupAPI, HidD_GetAttributes, serials, an
// FT260's UART interface passed over), reports padded to the device's
// capabilities, overlapped reads and writes, and every failure ending in a
// result within a bounded time: the bridge unplugged, a bridge that never
// answers, access denied. No test framework is built for Windows here: each
// check prints what failed, and the exit status counts them.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "bridge_models.h"
#include "morvane/buses/exclusion.h"
#include "morvane/buses/win_hid_bridges.h"

namespace {

int failures = 0;

// An overlapped transfer's state, as Windows keeps it in Internal.
constexpr ULONG_PTR kPending = STATUS_PENDING;
constexpr ULONG_PTR kCancelled = 0xC0000120;  // STATUS_CANCELLED

void check(bool ok, const std::string& what) {
    if (!ok) {
        ++failures;
        std::printf("FAILED: %s\n", what.c_str());
    }
}

// The HID devices present, the bridges among them answered by their models.
struct Device {
    std::wstring path;
    USHORT vendor = 0;
    USHORT product = 0;
    std::wstring serial;
    std::shared_ptr<testing_support::BridgeModel> model;  // none: not a bridge
    bool deniesAccess = false;
    bool silent = false;  // never completes a read: its firmware hung
};

class FakeWin32 final : public morvane::Win32Hid {
public:
    std::vector<Device> devices;
    DWORD lastError = 0;
    int pendingReads = 0;  // begun, not completed
    int cancelled = 0;

    void HidD_GetHidGuid(LPGUID guid) override { *guid = GUID{0x4D1E55B2, 0xF16F, 0x11CF, {}}; }
    HDEVINFO SetupDiGetClassDevsW(const GUID*, PCWSTR, HWND, DWORD) override {
        return reinterpret_cast<HDEVINFO>(this);
    }
    BOOL SetupDiEnumDeviceInterfaces(HDEVINFO, PSP_DEVINFO_DATA, const GUID*, DWORD index,
                                     PSP_DEVICE_INTERFACE_DATA data) override {
        if (index >= devices.size()) {
            lastError = ERROR_NO_MORE_ITEMS;
            return FALSE;
        }
        data->Reserved = index;
        return TRUE;
    }
    BOOL SetupDiGetDeviceInterfaceDetailW(HDEVINFO, PSP_DEVICE_INTERFACE_DATA data,
                                          PSP_DEVICE_INTERFACE_DETAIL_DATA_W detail, DWORD size,
                                          PDWORD required, PSP_DEVINFO_DATA) override {
        const std::wstring& path = devices[data->Reserved].path;
        const DWORD needed = static_cast<DWORD>(sizeof(DWORD) + (path.size() + 1) * sizeof(WCHAR));
        if (required) {
            *required = needed;
        }
        if (!detail || size < needed) {
            lastError = ERROR_INSUFFICIENT_BUFFER;
            return FALSE;
        }
        std::copy(path.c_str(), path.c_str() + path.size() + 1, detail->DevicePath);
        return TRUE;
    }
    BOOL SetupDiDestroyDeviceInfoList(HDEVINFO) override { return TRUE; }

    HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD,
                       HANDLE) override {
        for (std::size_t i = 0; i < devices.size(); ++i) {
            if (devices[i].path == path) {
                if (access && devices[i].deniesAccess) {
                    lastError = ERROR_ACCESS_DENIED;
                    return INVALID_HANDLE_VALUE;
                }
                return handleOf(i);
            }
        }
        lastError = ERROR_FILE_NOT_FOUND;
        return INVALID_HANDLE_VALUE;
    }
    BOOL CloseHandle(HANDLE) override { return TRUE; }
    HANDLE CreateEventW(LPSECURITY_ATTRIBUTES, BOOL, BOOL, LPCWSTR) override {
        return reinterpret_cast<HANDLE>(0x7000);
    }

    BOOLEAN HidD_GetAttributes(HANDLE handle, PHIDD_ATTRIBUTES attributes) override {
        const Device& d = deviceOf(handle);
        attributes->VendorID = d.vendor;
        attributes->ProductID = d.product;
        return TRUE;
    }
    BOOLEAN HidD_GetSerialNumberString(HANDLE handle, PVOID buffer, ULONG size) override {
        const std::wstring& serial = deviceOf(handle).serial;
        if (serial.empty() || (serial.size() + 1) * sizeof(WCHAR) > size) {
            return FALSE;
        }
        std::copy(serial.c_str(), serial.c_str() + serial.size() + 1, static_cast<WCHAR*>(buffer));
        return TRUE;
    }
    BOOLEAN HidD_GetPreparsedData(HANDLE handle, PHIDP_PREPARSED_DATA* data) override {
        *data = reinterpret_cast<PHIDP_PREPARSED_DATA>(handle);
        return TRUE;
    }
    BOOLEAN HidD_FreePreparsedData(PHIDP_PREPARSED_DATA) override { return TRUE; }
    // Every report of the three as their descriptors make them: 64 bytes and
    // the report ID (0 on the MCP2221, which numbers none).
    NTSTATUS HidP_GetCaps(PHIDP_PREPARSED_DATA, PHIDP_CAPS caps) override {
        *caps = HIDP_CAPS{};
        caps->InputReportByteLength = caps->OutputReportByteLength = caps->FeatureReportByteLength =
            65;
        return HIDP_STATUS_SUCCESS;
    }
    BOOLEAN HidD_SetFeature(HANDLE handle, PVOID report, ULONG size) override {
        return done(deviceOf(handle).model->setFeature({static_cast<std::uint8_t*>(report), size}));
    }
    BOOLEAN HidD_GetFeature(HANDLE handle, PVOID report, ULONG size) override {
        return done(deviceOf(handle).model->getFeature({static_cast<std::uint8_t*>(report), size}));
    }

    // Writes complete at once, as a HID device's usually do.
    BOOL WriteFile(HANDLE handle, LPCVOID buffer, DWORD size, LPDWORD, LPOVERLAPPED o) override {
        if (size != 65) {
            lastError = ERROR_INVALID_PARAMETER;  // Windows takes only whole reports
            return FALSE;
        }
        const morvane::HidResult sent =
            deviceOf(handle).model->send({static_cast<const std::uint8_t*>(buffer), size});
        o->InternalHigh = size;
        o->Internal = sent ? 0 : 1;
        return done(sent);
    }
    // A read completes at once with the report waiting, or stays pending.
    BOOL ReadFile(HANDLE handle, LPVOID buffer, DWORD size, LPDWORD, LPOVERLAPPED o) override {
        Device& d = deviceOf(handle);
        std::vector<std::uint8_t> report;
        const morvane::HidResult got = d.silent
                                           ? morvane::HidResult{morvane::HidStatus::timedOut, 0}
                                           : d.model->receive(report, {});
        if (got.status == morvane::HidStatus::timedOut) {
            ++pendingReads;
            o->Internal = kPending;
            lastError = ERROR_IO_PENDING;
            return FALSE;
        }
        if (!got) {
            lastError = ERROR_DEVICE_NOT_CONNECTED;
            return FALSE;
        }
        report.resize(size);  // Windows gives the whole report
        std::copy(report.begin(), report.end(), static_cast<std::uint8_t*>(buffer));
        o->Internal = 0;
        o->InternalHigh = size;
        return TRUE;
    }
    BOOL GetOverlappedResult(HANDLE, LPOVERLAPPED o, LPDWORD bytes, BOOL) override {
        if (o->Internal == kPending || o->Internal == kCancelled) {
            o->Internal = kCancelled;
            lastError = ERROR_OPERATION_ABORTED;
            return FALSE;
        }
        *bytes = static_cast<DWORD>(o->InternalHigh);
        return o->Internal == 0 ? TRUE : (lastError = ERROR_DEVICE_NOT_CONNECTED, FALSE);
    }
    DWORD WaitForSingleObject(HANDLE, DWORD) override { return WAIT_TIMEOUT; }
    BOOL CancelIo(HANDLE) override {
        ++cancelled;
        return TRUE;
    }
    DWORD GetLastError() override { return lastError; }

private:
    static HANDLE handleOf(std::size_t index) { return reinterpret_cast<HANDLE>(0x100 + index); }
    Device& deviceOf(HANDLE handle) {
        return devices[reinterpret_cast<std::uintptr_t>(handle) - 0x100];
    }
    BOOLEAN done(const morvane::HidResult& result) {
        if (!result) {
            lastError = result.status == morvane::HidStatus::gone ? ERROR_DEVICE_NOT_CONNECTED
                                                                  : ERROR_GEN_FAILURE;
        }
        return static_cast<bool>(result);
    }
};

std::wstring pathOf(const char* ids, const char* usbInterface, int n) {
    const std::string path = std::string("\\\\?\\hid#") + ids + usbInterface + "#7&2b3c" +
                             std::to_string(n) + "&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}";
    return std::wstring(path.begin(), path.end());
}

}  // namespace

int main() {
    lcd::PacketReceiver bus{0x38, {0x50}};
    FakeWin32 win;
    win.devices = {
        {pathOf("vid_046d&pid_c52b", "&mi_00", 0), 0x046D, 0xC52B, L"", nullptr},  // a mouse
        {pathOf("vid_04d8&pid_00dd", "&mi_02", 1), 0x04D8, 0x00DD, L"MC1", nullptr},
        {pathOf("vid_10c4&pid_ea90", "", 2), 0x10C4, 0xEA90, L"", nullptr},
        {pathOf("vid_0403&pid_6030", "&mi_00", 3), 0x0403, 0x6030, L"FT1", nullptr},
        {pathOf("vid_0403&pid_6030", "&mi_01", 4), 0x0403, 0x6030, L"FT1", nullptr},  // its UART
    };
    for (Device& d : win.devices) {
        if (const morvane::BridgeKind* kind = morvane::bridgeKindOf(d.vendor, d.product)) {
            d.model = testing_support::makeBridgeModel(*kind, bus);
        }
    }

    const std::vector<morvane::PluggedBridge> bridges = morvane::listWinHidBridges(win);
    check(bridges.size() == 3, "three bridges listed, the mouse and the FT260's UART passed over");
    const char* const devices[] = {"hid:mcp2221:MC1", "hid:cp2112:1", "hid:ft260:FT1"};
    for (std::size_t i = 0; i < bridges.size() && i < 3; ++i) {
        check(morvane::bridgeDevice(bridges[i], bridges) == devices[i],
              std::string("named ") + devices[i]);
    }

    for (std::size_t i = 0; i < bridges.size(); ++i) {
        const std::string kind(bridges[i].kind->name);
        Device& device = win.devices[i + 1];
        morvane::OpenResult opened = morvane::openWinHidBridge(bridges[i], bridges, 0x38, win);
        check(opened.bus != nullptr, kind + ": opened");
        if (!opened.bus) {
            continue;
        }
        morvane::Bus& b = *opened.bus;
        check(device.model->clockKhz() == 100, kind + ": the clock set to 100 kHz");
        // Another program that holds the display behind this bridge (its named
        // mutex, by the bridge's name) holds this one back, up to the limit.
        std::string name = "Local\\morvane-";
        for (const char c : std::string(devices[i])) {
            name += c == ':' ? '-' : c;
        }
        name += "-0x38";
        std::atomic<bool> holding = false, done = false;
        std::thread other([&] {
            HANDLE theirs = CreateMutexA(nullptr, FALSE, name.c_str());
            WaitForSingleObject(theirs, INFINITE);
            holding = true;
            while (!done) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            ReleaseMutex(theirs);
            CloseHandle(theirs);
        });
        while (!holding) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        {
            const morvane::Exclusive unit(b.lockFile(0x38), std::chrono::milliseconds(100));
            check(unit.contended() && unit.waitedOut(),
                  kind + ": another program's hold on its display is waited for");
        }
        done = true;
        other.join();
        {
            const morvane::Exclusive unit(b.lockFile(0x38), std::chrono::milliseconds(100));
            check(!unit.waitedOut(), kind + ": and taken once given up");
        }
        const std::uint8_t bytes[] = {0x08, 0x0C, 0x08};
        std::uint8_t read[2] = {};
        check(static_cast<bool>(b.write(0x50, bytes)), kind + ": a write");
        check(b.read(0x50, read) && read[0] == 0xFF && read[1] == 0xFF, kind + ": a read");
        check(b.write(0x41, bytes).status == morvane::BusStatus::noAnswer,
              kind + ": nothing at 0x41");
        std::vector<std::uint8_t> longer(150, 0x55);
        check(b.send(0x50, longer) && b.refusals() == 0, kind + ": a long write in pieces");

        device.model->holdScl();
        const morvane::BusResult stuck = b.read(0x50, read);
        check(stuck.status == morvane::BusStatus::failed &&
                  stuck.error.cause == morvane::Cause::stuck,
              kind + ": a held SCL is a stuck bus");
        device.model->holdScl(false);

        // A bridge whose firmware hung: each wait given up on after its time.
        device.silent = true;
        const auto start = std::chrono::steady_clock::now();
        const morvane::BusResult silent = b.read(0x50, read);
        const auto took = std::chrono::steady_clock::now() - start;
        check(silent.status == morvane::BusStatus::failed && win.cancelled > 0,
              kind + ": a silent bridge fails, its read cancelled");
        check(took < std::chrono::seconds(1), kind + ": and within a second");
        device.silent = false;

        device.model->unplug();
        check(b.write(0x50, bytes).status == morvane::BusStatus::gone, kind + ": unplugged");
        device.model->unplug(false);
    }

    win.devices[2].deniesAccess = true;
    const morvane::OpenResult denied = morvane::openWinHidBridge(bridges[1], bridges, 0x38, win);
    check(!denied.bus && denied.error.error == EACCES && denied.error.step == morvane::Step::open,
          "another program's bridge: access denied, said as EACCES");

    std::printf("%d failed\n", failures);
    return failures == 0 ? 0 : 1;
}
