// The bridges through Linux's hidraw, with the real library code: this program
// stands in for the kernel by interposing ioctl(), write() and read() on the
// /dev/hidrawN files it lays out (with their sysfs), the bridges' models behind
// them. A report written is the model's; one read, the model's answer, without
// the report ID where the device numbers none, as hidraw gives it.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <linux/hidraw.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>

#include "bridge_models.h"
#include "morvane/buses/hidraw_bridges.h"
#include "morvane/display/display.h"
#include "morvane/finding/discovery.h"
#include "morvane/messages/messages.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

// One node laid out by a test, by its file's inode.
struct Node {
    std::uint16_t vendor = 0;
    std::uint16_t product = 0;
    std::string serial;
    std::shared_ptr<testing_support::BridgeModel> model;  // none: not a bridge
    bool numbered = false;
    bool unplugged = false;
};

struct Nodes {
    std::recursive_mutex mutex;
    std::map<ino_t, Node> byInode;
};

Nodes& nodes() {
    static Nodes instance;
    return instance;
}

Node* nodeOf(int fd) {
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        return nullptr;
    }
    const auto found = nodes().byInode.find(info.st_ino);
    return found == nodes().byInode.end() ? nullptr : &found->second;
}

template <class Function>
Function real(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int ioctl(int fd, unsigned long request, ...) noexcept {
    va_list args;
    va_start(args, request);
    void* argument = va_arg(args, void*);
    va_end(args);
    std::lock_guard lock(nodes().mutex);
    Node* node = nodeOf(fd);
    if (!node) {
        return real<int (*)(int, unsigned long, void*)>("ioctl")(fd, request, argument);
    }
    if (node->unplugged) {
        errno = ENODEV;
        return -1;
    }
    const unsigned size = _IOC_SIZE(request);
    auto* bytes = static_cast<std::uint8_t*>(argument);
    if (request == HIDIOCGRAWINFO) {
        auto* info = static_cast<hidraw_devinfo*>(argument);
        info->bustype = 3;  // BUS_USB
        info->vendor = static_cast<__s16>(node->vendor);
        info->product = static_cast<__s16>(node->product);
        return 0;
    }
    if (request == HIDIOCGRAWUNIQ(size)) {
        std::memset(bytes, 0, size);
        std::strncpy(reinterpret_cast<char*>(bytes), node->serial.c_str(), size - 1);
        return static_cast<int>(node->serial.size());
    }
    if (node->model && request == HIDIOCSFEATURE(size)) {
        return node->model->setFeature({bytes, size}) ? static_cast<int>(size)
                                                      : (errno = EPIPE, -1);
    }
    if (node->model && request == HIDIOCGFEATURE(size)) {
        return node->model->getFeature({bytes, size}) ? static_cast<int>(size)
                                                      : (errno = EPIPE, -1);
    }
    errno = EINVAL;
    return -1;
}

extern "C" ssize_t write(int fd, const void* buffer, size_t count) {
    {
        std::lock_guard lock(nodes().mutex);
        if (Node* node = nodeOf(fd); node && node->model) {
            if (node->unplugged) {
                errno = ENODEV;
                return -1;
            }
            const morvane::HidResult sent =
                node->model->send({static_cast<const std::uint8_t*>(buffer), count});
            return sent ? static_cast<ssize_t>(count) : (errno = sent.error, -1);
        }
    }
    return real<ssize_t (*)(int, const void*, size_t)>("write")(fd, buffer, count);
}

extern "C" ssize_t read(int fd, void* buffer, size_t count) {
    {
        std::lock_guard lock(nodes().mutex);
        if (Node* node = nodeOf(fd); node && node->model) {
            if (node->unplugged) {
                errno = ENODEV;
                return -1;
            }
            std::vector<std::uint8_t> report;
            const morvane::HidResult got = node->model->receive(report, {});
            if (!got) {
                errno = got.status == morvane::HidStatus::timedOut ? EAGAIN : got.error;
                return -1;
            }
            const std::size_t skip = node->numbered ? 0 : 1;  // hidraw gives no ID of 0
            const std::size_t size = std::min(count, report.size() - skip);
            std::memcpy(buffer, report.data() + skip, size);
            return static_cast<ssize_t>(size);
        }
    }
    return real<ssize_t (*)(int, void*, size_t)>("read")(fd, buffer, count);
}

namespace {

// A machine's /dev and /sys/class/hidraw with these nodes.
class HidrawMachine {
public:
    HidrawMachine() {
        fs::create_directories(dir_.path() / "dev");
        fs::create_directories(dir_.path() / "sys/class/hidraw");
    }
    ~HidrawMachine() {
        std::lock_guard lock(nodes().mutex);
        for (const ino_t inode : inodes_) {
            nodes().byInode.erase(inode);
        }
    }

    std::string dev() const { return (dir_.path() / "dev").string(); }
    std::string sys() const { return (dir_.path() / "sys/class/hidraw").string(); }
    std::string node(int n) const { return dev() + "/hidraw" + std::to_string(n); }

    // hidrawN, its HID device bound to driver, on USB interface `interface`.
    Node& add(int n, std::uint16_t vendor, std::uint16_t product, std::string serial,
              const std::string& driver = "hid-generic", int interface = 0,
              const std::string& adapter = "") {
        const fs::path usb = dir_.path() / ("sys/devices/usb1/1-" + std::to_string(n) + ":1." +
                                            std::to_string(interface));
        char id[32];
        std::snprintf(id, sizeof id, "0003:%04X:%04X.%04X", vendor, product, n);
        const fs::path hid = usb / id;
        fs::create_directories(hid / "hidraw" / ("hidraw" + std::to_string(n)));
        std::ofstream(usb / "bInterfaceNumber") << "0" << interface << "\n";
        std::ofstream(hid / "uevent") << "HID_ID=" << id << "\nHID_UNIQ=" << serial << "\n";
        fs::create_directories(dir_.path() / "sys/bus/hid/drivers" / driver);
        fs::create_directory_symlink(dir_.path() / "sys/bus/hid/drivers" / driver, hid / "driver");
        if (!adapter.empty()) {
            fs::create_directories(hid / adapter);
        }
        fs::create_directories(fs::path(sys()) / ("hidraw" + std::to_string(n)));
        fs::create_directory_symlink(hid,
                                     fs::path(sys()) / ("hidraw" + std::to_string(n)) / "device");
        std::ofstream(node(n)).put('\0');
        struct stat info {};
        ::stat(node(n).c_str(), &info);
        std::lock_guard lock(nodes().mutex);
        inodes_.push_back(info.st_ino);
        Node& made = nodes().byInode[info.st_ino];
        made = Node{};
        made.vendor = vendor;
        made.product = product;
        made.serial = std::move(serial);
        if (const morvane::BridgeKind* kind = morvane::bridgeKindOf(vendor, product)) {
            made.model = testing_support::makeBridgeModel(*kind, bus);
            made.numbered = kind->numberedReports;
        }
        return made;
    }

    morvane::System system() const {
        morvane::System system;
        system.adapters = [] { return std::vector<morvane::Adapter>{}; };
        const auto nothing = [](const std::string& device, std::uint8_t address) {
            return morvane::OpenResult{
                nullptr, morvane::systemError(device, morvane::Step::open, address, ENOENT)};
        };
        system.openDevice = nothing;
        system.openDefaultSocket = nothing;
        system.bridges = [this] { return morvane::listHidrawBridges(dev(), sys()); };
        system.openBridge = morvane::openHidrawBridge;
        return system;
    }

    lcd::PacketReceiver bus{0x38, {0x50}};

private:
    testing_support::TempDir dir_;
    std::vector<ino_t> inodes_;
};

TEST(Hidraw, ListsTheBridgesByUsbIdAndWhatHoldsThem) {
    HidrawMachine machine;
    machine.add(0, 0x10C4, 0xEA90, "CP01");
    machine.add(1, 0x04D8, 0x00DD, "MC01", "mcp2221", 2, "i2c-5");
    machine.add(2, 0x0403, 0x6030, "FT01", "hid-generic", 1);  // the FT260's UART
    machine.add(3, 0x0403, 0x6030, "FT01", "hid-generic", 0);
    machine.add(4, 0x046D, 0xC31C, "");  // a keyboard
    std::ofstream(machine.dev() + "/i2c-5").put('\0');

    const std::vector<morvane::PluggedBridge> found =
        morvane::listHidrawBridges(machine.dev(), machine.sys());
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].kind->word, "cp2112");
    EXPECT_EQ(found[0].serial, "CP01");
    EXPECT_FALSE(found[0].heldByKernel);
    EXPECT_EQ(found[1].kind->word, "mcp2221");
    EXPECT_TRUE(found[1].heldByKernel);
    EXPECT_EQ(found[1].adapter, machine.dev() + "/i2c-5");
    EXPECT_EQ(found[2].kind->word, "ft260");
    EXPECT_EQ(found[2].path, machine.node(3));
    for (const auto& bridge : found) {
        EXPECT_EQ(bridge.road, "hidraw");
    }
}

class HidrawDisplay : public ::testing::TestWithParam<morvane::BridgeKind> {};

TEST_P(HidrawDisplay, TheFiveOperationsAndTheRoadSaid) {
    HidrawMachine machine;
    Node& node = machine.add(7, GetParam().vendor, GetParam().product, "SN7");
    const morvane::System system = machine.system();
    morvane::SearchResult found = findDisplay(
        [] {
            morvane::Settings s;
            s.defaultDevice = true;
            s.device = "/nonexistent/lcd.sock";
            s.address = 0x38;
            return s;
        }(),
        system);
    ASSERT_TRUE(found.bus);
    const std::string device = "hid:" + std::string(GetParam().word) + ":SN7";
    EXPECT_EQ(found.bus->device(), device);
    EXPECT_EQ(morvane::messages::search(found),
              (std::vector<std::string>{device + " (" + std::string(GetParam().name) + " on " +
                                        machine.node(7) +
                                        "): driven through hidraw, as no i2c-dev adapter stands "
                                        "for it"}));
    // Its lock files named by its kind and serial, whatever node it comes back as.
    EXPECT_GE(found.bus->lockFile(0x38), 0);
    EXPECT_TRUE(fs::exists(morvane::bridgeLockPath(std::string(GetParam().word) + "-SN7", 0x38)));

    morvane::Settings named;
    named.device = machine.node(7);  // MORVANE_DEVICE=/dev/hidrawN
    named.address = 0x38;
    morvane::Display display([&](const morvane::Settings& s) { return findDisplay(s, system); });
    display.init(named);
    display.print("via hidraw");
    display.moveTo(64);
    display.print(std::string(GetParam().name));
    display.cursor(true);
    const auto rows = machine.bus.controller().rows({16, 2});
    EXPECT_EQ(rows[0], "via hidraw      ");
    EXPECT_EQ(rows[1],
              std::string(GetParam().name) + std::string(16 - GetParam().name.size(), ' '));
    EXPECT_EQ(node.model->clockKhz(), 100u);

    // Unplugged: every call is refused with ENODEV, the bus gone.
    {
        std::lock_guard lock(nodes().mutex);
        node.unplugged = true;
    }
    const std::uint8_t byte[] = {0};
    EXPECT_EQ(found.bus->write(0x50, byte).status, morvane::BusStatus::gone);
}

INSTANTIATE_TEST_SUITE_P(Kinds, HidrawDisplay,
                         ::testing::ValuesIn(morvane::bridgeKinds().begin(),
                                             morvane::bridgeKinds().end()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
