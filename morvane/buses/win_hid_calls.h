// The Win32 calls the bridges' HID side makes, behind one small table, so that
// a test can answer them with the bridges' models: SetupAPI's listing of the
// HID class's devices, CreateFile, the HidD_ and HidP_ calls, and overlapped
// ReadFile and WriteFile with their waits. Each has its Win32 signature.
#pragma once

// windows.h before everything else of Windows'.
#include <windows.h>

#include <setupapi.h>

// mingw's HID headers lack extern "C" for C++; hidpi.h wants hidusage.h first.
extern "C" {
#include <hidusage.h>
// clang-format off
#include <hidpi.h>
#include <hidsdi.h>
// clang-format on
}

namespace morvane {

class Win32Hid {
public:
    virtual ~Win32Hid() = default;

    virtual void HidD_GetHidGuid(LPGUID guid) = 0;
    virtual HDEVINFO SetupDiGetClassDevsW(const GUID* guid, PCWSTR enumerator, HWND parent,
                                          DWORD flags) = 0;
    virtual BOOL SetupDiEnumDeviceInterfaces(HDEVINFO set, PSP_DEVINFO_DATA info, const GUID* guid,
                                             DWORD index, PSP_DEVICE_INTERFACE_DATA data) = 0;
    virtual BOOL SetupDiGetDeviceInterfaceDetailW(HDEVINFO set, PSP_DEVICE_INTERFACE_DATA data,
                                                  PSP_DEVICE_INTERFACE_DETAIL_DATA_W detail,
                                                  DWORD size, PDWORD required,
                                                  PSP_DEVINFO_DATA info) = 0;
    virtual BOOL SetupDiDestroyDeviceInfoList(HDEVINFO set) = 0;

    virtual HANDLE CreateFileW(LPCWSTR path, DWORD access, DWORD share,
                               LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags,
                               HANDLE model) = 0;
    virtual BOOL CloseHandle(HANDLE handle) = 0;
    virtual HANDLE CreateEventW(LPSECURITY_ATTRIBUTES security, BOOL manual, BOOL initial,
                                LPCWSTR name) = 0;

    virtual BOOLEAN HidD_GetAttributes(HANDLE device, PHIDD_ATTRIBUTES attributes) = 0;
    virtual BOOLEAN HidD_GetSerialNumberString(HANDLE device, PVOID buffer, ULONG size) = 0;
    virtual BOOLEAN HidD_GetPreparsedData(HANDLE device, PHIDP_PREPARSED_DATA* data) = 0;
    virtual BOOLEAN HidD_FreePreparsedData(PHIDP_PREPARSED_DATA data) = 0;
    virtual NTSTATUS HidP_GetCaps(PHIDP_PREPARSED_DATA data, PHIDP_CAPS caps) = 0;
    virtual BOOLEAN HidD_SetFeature(HANDLE device, PVOID report, ULONG size) = 0;
    virtual BOOLEAN HidD_GetFeature(HANDLE device, PVOID report, ULONG size) = 0;

    virtual BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD size, LPDWORD written,
                           LPOVERLAPPED overlapped) = 0;
    virtual BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD size, LPDWORD read,
                          LPOVERLAPPED overlapped) = 0;
    virtual BOOL GetOverlappedResult(HANDLE file, LPOVERLAPPED overlapped, LPDWORD done,
                                     BOOL wait) = 0;
    virtual DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) = 0;
    virtual BOOL CancelIo(HANDLE file) = 0;
    virtual DWORD GetLastError() = 0;
};

// Windows' own.
Win32Hid& realWin32Hid();

}  // namespace morvane
