// The USB-I2C bridges on Windows: every HID device present whose USB id is a
// bridge's (HidD_GetAttributes), its serial number its own
// (HidD_GetSerialNumberString), driven through overlapped ReadFile and
// WriteFile whose waits end after kReportWait, and feature reports.
#pragma once

#include <string>
#include <vector>

#include "morvane/buses/bus.h"
#include "morvane/buses/hid/hid_reports.h"
#include "morvane/buses/hid/plugged_bridges.h"
#include "morvane/buses/win_hid_calls.h"

namespace morvane {

std::vector<PluggedBridge> listWinHidBridges(Win32Hid& calls);
OpenResult openWinHidBridge(const PluggedBridge& bridge, const std::vector<PluggedBridge>& all,
                            std::uint8_t address, Win32Hid& calls);

// One HID device's reports, each padded to the length its capabilities give
// (Windows takes no shorter), each read and write waited for at most its time.
class WinHidReports final : public HidReports {
public:
    WinHidReports(Win32Hid& calls, HANDLE device, const HIDP_CAPS& caps);
    ~WinHidReports() override;
    WinHidReports(const WinHidReports&) = delete;
    WinHidReports& operator=(const WinHidReports&) = delete;

    HidResult send(std::span<const std::uint8_t> report) override;
    HidResult receive(std::vector<std::uint8_t>& report,
                      std::chrono::milliseconds timeout) override;
    HidResult setFeature(std::span<const std::uint8_t> report) override;
    HidResult getFeature(std::span<std::uint8_t> report) override;

private:
    // An overlapped transfer begun (ok, or pending), waited for at most timeout.
    HidResult finish(BOOL begun, OVERLAPPED& overlapped, DWORD& done,
                     std::chrono::milliseconds timeout);
    HidResult failed(DWORD error) const;

    Win32Hid& calls_;
    HANDLE device_;
    HANDLE event_;
    HIDP_CAPS caps_;
};

// An errno for a Win32 error: a device unplugged is ENODEV.
int errnoOf(DWORD error);

}  // namespace morvane
