#include "lcdsim-run/testbed.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

namespace lcdrun {

namespace {

// i2c-dev's character devices, major 89, minor the bus number.
constexpr const char* kI2cDevMajor = "89";

// The bus number of an i2c-dev node's name, i2c-N.
std::optional<unsigned> busOf(const std::string& name) {
    unsigned number = 0;
    const char* end = name.data() + name.size();
    if (name.rfind("i2c-", 0) != 0 || name.size() == 4) {
        return std::nullopt;
    }
    const auto [last, error] = std::from_chars(name.data() + 4, end, number);
    if (error != std::errc{} || last != end) {
        return std::nullopt;
    }
    return number;
}

}  // namespace

Testbed::Testbed() : testbed_(GRef<UMockdevTestbed>::adopt(umockdev_testbed_new())) {
    gchar* root = umockdev_testbed_get_root_dir(testbed_.get());
    root_ = root;
    g_free(root);
    std::filesystem::create_directories(root_ + "/dev");
}

Testbed::~Testbed() = default;

std::string adapterStandIn(const std::string& socket) {
    const std::string path = socket + ".adapter";
    const int fd =
        ::open(path.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) {
        return {};
    }
    struct stat info {};
    const bool usable = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                        info.st_uid == ::geteuid() && info.st_nlink == 1;
    ::close(fd);
    return usable ? path : std::string();
}

std::string Testbed::addBus(unsigned number, const AdapterKind& kind, UMockdevIoctlBase* handler,
                            const std::string& standIn) {
    const std::string name = "i2c-" + std::to_string(number);
    const std::string node = "/dev/" + name;
    const std::string minor = std::to_string(number);
    const std::string dev = std::string(kI2cDevMajor) + ":" + minor;
    // The kernel's attributes end with a newline.
    const std::string adapterName = std::string(kind.sysfsName) + "\n";

    // The adapter, and its i2c-dev device under it, as the kernel lays them out.
    gchar* adapter =
        umockdev_testbed_add_device(testbed_.get(), "i2c-adapter", name.c_str(), nullptr, "name",
                                    adapterName.c_str(), nullptr, nullptr);
    const std::string devicePath = name + "/i2c-dev/" + name;
    gchar* device = umockdev_testbed_add_device(
        testbed_.get(), "i2c-dev", devicePath.c_str(), nullptr, "name", adapterName.c_str(), "dev",
        dev.c_str(), nullptr, "DEVNAME", node.c_str(), "MAJOR", kI2cDevMajor, "MINOR",
        minor.c_str(), nullptr);
    if (!adapter || !device) {
        g_free(adapter);
        g_free(device);
        return "cannot lay out " + name + " in " + root_;
    }
    umockdev_testbed_set_attribute_link(testbed_.get(), device, "device",
                                        ("../../../" + name).c_str());
    g_free(adapter);
    g_free(device);

    // The node itself: the preload library shows it as the character device.
    if (!standIn.empty()) {
        std::error_code linkError;
        std::filesystem::create_symlink(standIn, root_ + node, linkError);
        if (linkError) {
            return root_ + node + ": " + linkError.message();
        }
    } else if (!std::ofstream(root_ + node)) {
        return root_ + node + ": " + std::strerror(errno);
    }
    GError* error = nullptr;
    if (!umockdev_testbed_attach_ioctl(testbed_.get(), node.c_str(), handler, &error)) {
        std::string why = node + ": " + (error ? error->message : "cannot serve it");
        g_clear_error(&error);
        return why;
    }
    return {};
}

// A folder stands in for each: the preload library takes a path the testbed has,
// and a folder is nothing a program can open as a device.
void Testbed::hideOtherAdapters(const std::set<unsigned>& ours, const std::string& realDev) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(realDev, error)) {
        const std::string name = entry.path().filename().string();
        if (const std::optional<unsigned> bus = busOf(name); bus && !ours.contains(*bus)) {
            std::filesystem::create_directory(root_ + "/dev/" + name, error);
        }
    }
    // Some systems keep them as /dev/i2c/N too.
    for (const auto& entry : std::filesystem::directory_iterator(realDev + "/i2c", error)) {
        std::filesystem::create_directories(root_ + "/dev/i2c/" + entry.path().filename().string(),
                                            error);
    }
}

}  // namespace lcdrun
