// A USB HID device as the bridges' protocols see it: reports out and in. Byte 0
// of every report is its report ID, 0 on a device that numbers none; the rest is
// the report's data, as the bridge's datasheet lays it out. Each platform
// supplies one (hidraw on Linux, the HID class driver on Windows), and the tests
// supply models of the bridges.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <vector>

namespace morvane {

enum class HidStatus {
    done,
    timedOut,  // no input report within the time given
    gone,      // the device was unplugged
    failed,    // anything else; error says what
};

struct HidResult {
    HidStatus status = HidStatus::done;
    int error = 0;  // errno (or the platform's error, as an errno)
    explicit operator bool() const { return status == HidStatus::done; }
};

class HidReports {
public:
    virtual ~HidReports() = default;

    // An output report (interrupt OUT, or SET_REPORT where there is no such endpoint).
    virtual HidResult send(std::span<const std::uint8_t> report) = 0;
    // The next input report, waiting at most timeout for it.
    virtual HidResult receive(std::vector<std::uint8_t>& report,
                              std::chrono::milliseconds timeout) = 0;
    // A feature report, set; and got, report[0] naming which, the rest filled in.
    virtual HidResult setFeature(std::span<const std::uint8_t> report) = 0;
    virtual HidResult getFeature(std::span<std::uint8_t> report) = 0;
};

}  // namespace morvane
