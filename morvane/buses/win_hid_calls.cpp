#include "morvane/buses/win_hid_calls.h"

#include <memory>

namespace morvane {

namespace {

// Each call straight to Windows.
class RealWin32Hid final : public Win32Hid {
public:
    void HidD_GetHidGuid(LPGUID guid) override { ::HidD_GetHidGuid(guid); }
    HDEVINFO SetupDiGetClassDevsW(const GUID* guid, PCWSTR enumerator, HWND parent,
                                  DWORD flags) override {
        return ::SetupDiGetClassDevsW(guid, enumerator, parent, flags);
    }
    BOOL SetupDiEnumDeviceInterfaces(HDEVINFO set, PSP_DEVINFO_DATA info, const GUID* guid,
                                     DWORD index, PSP_DEVICE_INTERFACE_DATA data) override {
        return ::SetupDiEnumDeviceInterfaces(set, info, guid, index, data);
    }
    BOOL SetupDiGetDeviceInterfaceDetailW(HDEVINFO set, PSP_DEVICE_INTERFACE_DATA data,
                                          PSP_DEVICE_INTERFACE_DETAIL_DATA_W detail, DWORD size,
                                          PDWORD required, PSP_DEVINFO_DATA info) override {
        return ::SetupDiGetDeviceInterfaceDetailW(set, data, detail, size, required, info);
    }
    BOOL SetupDiDestroyDeviceInfoList(HDEVINFO set) override {
        return ::SetupDiDestroyDeviceInfoList(set);
    }
    HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                       DWORD disposition, DWORD flags, HANDLE model) override {
        return ::CreateFileW(path, access, share, security, disposition, flags, model);
    }
    BOOL CloseHandle(HANDLE handle) override { return ::CloseHandle(handle); }
    HANDLE CreateEventW(LPSECURITY_ATTRIBUTES security, BOOL manual, BOOL initial,
                        LPCWSTR name) override {
        return ::CreateEventW(security, manual, initial, name);
    }
    BOOLEAN HidD_GetAttributes(HANDLE device, PHIDD_ATTRIBUTES attributes) override {
        return ::HidD_GetAttributes(device, attributes);
    }
    BOOLEAN HidD_GetSerialNumberString(HANDLE device, PVOID buffer, ULONG size) override {
        return ::HidD_GetSerialNumberString(device, buffer, size);
    }
    BOOLEAN HidD_GetPreparsedData(HANDLE device, PHIDP_PREPARSED_DATA* data) override {
        return ::HidD_GetPreparsedData(device, data);
    }
    BOOLEAN HidD_FreePreparsedData(PHIDP_PREPARSED_DATA data) override {
        return ::HidD_FreePreparsedData(data);
    }
    NTSTATUS HidP_GetCaps(PHIDP_PREPARSED_DATA data, PHIDP_CAPS caps) override {
        return ::HidP_GetCaps(data, caps);
    }
    BOOLEAN HidD_SetFeature(HANDLE device, PVOID report, ULONG size) override {
        return ::HidD_SetFeature(device, report, size);
    }
    BOOLEAN HidD_GetFeature(HANDLE device, PVOID report, ULONG size) override {
        return ::HidD_GetFeature(device, report, size);
    }
    BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD size, LPDWORD written,
                   LPOVERLAPPED overlapped) override {
        return ::WriteFile(file, buffer, size, written, overlapped);
    }
    BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD size, LPDWORD read,
                  LPOVERLAPPED overlapped) override {
        return ::ReadFile(file, buffer, size, read, overlapped);
    }
    BOOL GetOverlappedResult(HANDLE file, LPOVERLAPPED overlapped, LPDWORD done,
                             BOOL wait) override {
        return ::GetOverlappedResult(file, overlapped, done, wait);
    }
    DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) override {
        return ::WaitForSingleObject(handle, milliseconds);
    }
    BOOL CancelIo(HANDLE file) override { return ::CancelIo(file); }
    DWORD GetLastError() override { return ::GetLastError(); }
};

}  // namespace

Win32Hid& realWin32Hid() {
    // Never destroyed: the exit's drain may still use it after the statics are gone.
    static RealWin32Hid& calls = *std::make_unique<RealWin32Hid>().release();
    return calls;
}

}  // namespace morvane
