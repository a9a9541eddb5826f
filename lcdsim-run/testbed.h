// The world a command sees through umockdev's preload library: a /dev and a
// /sys of lcdsim-run's making, with a /dev/i2c-N and its sysfs entries for each
// virtual bus, and the machine's own i2c-dev nodes hidden.
#pragma once

#include <umockdev.h>

#include <set>
#include <string>

#include "lcdsim-run/adapter_kinds.h"
#include "lcdsim-run/g_ref.h"

namespace lcdrun {

class Testbed {
public:
    Testbed();  // sets UMOCKDEV_DIR in this process's environment
    ~Testbed();
    Testbed(const Testbed&) = delete;
    Testbed& operator=(const Testbed&) = delete;

    // The folder the preload library shows as / for /dev and /sys.
    const std::string& root() const { return root_; }

    // /dev/i2c-N, /sys/class/i2c-dev/i2c-N and /sys/class/i2c-adapter/i2c-N, both
    // named as the kind's adapter; handler serves the node. Empty, or why not.
    // The node is the file standIn (see adapterStandIn) where one is given,
    // else a file of this testbed's own.
    std::string addBus(unsigned number, const AdapterKind& kind, UMockdevIoctlBase* handler,
                       const std::string& standIn = {});

    // The machine's /dev/i2c-* that are not ours, and its /dev/i2c/*: where the
    // testbed lacks a path, the preload library lets it reach the real /dev, so
    // an empty folder takes the place of each.
    void hideOtherAdapters(const std::set<unsigned>& ours, const std::string& realDev = "/dev");

private:
    GRef<UMockdevTestbed> testbed_;
    std::string root_;
};

// What a program opens for every virtual adapter on the virtual display at
// socket, whichever run serves it: the driver library names a lock file by
// the file an adapter's descriptor is (morvane/buses/exclusion.h), so that
// programs under two runs on one display take turns, and every run uses the
// same lock files. A regular file of this user's beside the socket, made
// where there is none; empty where that cannot be.
std::string adapterStandIn(const std::string& socket);

}  // namespace lcdrun
