// The machine's i2c-dev adapters, and which of them a person could have plugged
// a module into: a PC's own SMBus host and the graphics cards' display links are
// not, and are never probed unless named.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace morvane {

struct Adapter {
    std::string device;  // /dev/i2c-N
    std::string name;    // the kernel's name for it; empty when it cannot be read
    // It hangs from a graphics card or a DRM connector (a monitor's link), or a
    // PCI SMBus controller (the motherboard's host), as sysfs shows.
    bool computersOwn = false;
};

// /dev/i2c-* in numeric order, with their names and parents from sysfs. The
// folders are parameters so that a test can lay out a machine of its own.
std::vector<Adapter> listAdapters(const std::string& devDir = "/dev",
                                  const std::string& sysDir = "/sys/class/i2c-dev");

// The kernel's name for the adapter /dev/i2c-N; empty when it cannot be read.
std::string adapterName(const std::string& device,
                        const std::string& sysDir = "/sys/class/i2c-dev");

// What tells one adapter from another plugged in later under the same
// /dev/i2c-N: the kernel's name, the device it hangs from (its sysfs path),
// and the character device's number.
struct AdapterIdentity {
    std::string name;
    std::string parent;
    unsigned long number = 0;
    bool operator==(const AdapterIdentity&) const = default;
};

// The name and parent of /dev/i2c-N, as sysfs tells them (empty where it cannot).
AdapterIdentity adapterIdentity(const std::string& device,
                                const std::string& sysDir = "/sys/class/i2c-dev");

// A motherboard SMBus controller, or a graphics card's DDC or DP-AUX channel, as
// sysfs or the adapter's name tells.
bool isBuiltInAdapter(const Adapter& adapter);
bool isBuiltInAdapterName(std::string_view name);

}  // namespace morvane
