#include "morvane/buses/adapters.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace morvane {

namespace {

// Names the kernel's drivers give their adapters, in part.
constexpr std::string_view kBuiltInNames[] = {
    // motherboard SMBus hosts
    "smbus i801",
    "smbus piix4",
    "smbus amd",
    "smbus nforce",
    "smbus via",
    "smbus sis",
    "smbus ali",
    "sis96x smbus",
    "smbus2 amd8111",
    "smbus ismt",
    "smbus sch",
    // graphics cards' display links
    "i915 gmbus",
    "amdgpu",
    "nouveau",
    "nvkm-",
    "nvidia i2c adapter",
    "nvidia gpu i2c adapter",
    "radeon",
    "dp-aux",
    "dpmst",
    "dpddc",
    "aux ",
};

namespace fs = std::filesystem;

// PCI class codes (base class, sub-class) of the parents that make an adapter
// the computer's own.
constexpr unsigned kDisplayControllerClass = 0x03;  // any sub-class: VGA, 3D, other
constexpr unsigned kSmbusControllerClass = 0x0C05;

std::string subsystemOf(const fs::path& device) {
    std::error_code error;
    const fs::path link = fs::read_symlink(device / "subsystem", error);
    return error ? std::string() : link.filename().string();
}

// Walks up from the adapter's own device to the first parent that tells: a DRM
// connector or card, or a PCI function by its class. A USB bridge or a board's
// own controller is met first as usb or platform, and is not the computer's own.
bool hangsFromTheComputer(const fs::path& adapterLink) {
    std::error_code error;
    fs::path device = fs::canonical(adapterLink, error);
    if (error) {
        return false;
    }
    for (device = device.parent_path(); device.has_relative_path(); device = device.parent_path()) {
        const std::string subsystem = subsystemOf(device);
        if (subsystem == "drm") {
            return true;
        }
        if (subsystem == "usb") {
            return false;
        }
        if (subsystem == "pci") {
            std::ifstream file(device / "class");
            unsigned long pciClass = 0;
            file >> std::hex >> pciClass;
            return pciClass >> 16 == kDisplayControllerClass ||
                   pciClass >> 8 == kSmbusControllerClass;
        }
    }
    return false;
}

std::string lowered(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

}  // namespace

std::vector<Adapter> listAdapters(const std::string& devDir, const std::string& sysDir) {
    std::vector<std::pair<unsigned long, Adapter>> found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(devDir, error)) {
        const std::string file = entry.path().filename().string();
        // A folder of that name (how lcdsim-run hides the machine's own) is none.
        std::error_code folder;
        if (file.rfind("i2c-", 0) != 0 || file.size() == 4 ||
            file.find_first_not_of("0123456789", 4) != std::string::npos ||
            entry.is_directory(folder)) {
            continue;
        }
        Adapter adapter{entry.path().string(), adapterName(file, sysDir)};
        adapter.computersOwn = hangsFromTheComputer(fs::path(sysDir) / file / "device");
        found.emplace_back(std::strtoul(file.c_str() + 4, nullptr, 10), std::move(adapter));
    }
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Adapter> adapters;
    for (auto& [number, adapter] : found) {
        adapters.push_back(std::move(adapter));
    }
    return adapters;
}

std::string adapterName(const std::string& device, const std::string& sysDir) {
    std::string name;
    std::ifstream file(sysDir + "/" + fs::path(device).filename().string() + "/name");
    std::getline(file, name);
    return name;
}

AdapterIdentity adapterIdentity(const std::string& device, const std::string& sysDir) {
    std::error_code error;
    const fs::path parent =
        fs::canonical(fs::path(sysDir) / fs::path(device).filename() / "device", error);
    return {adapterName(device, sysDir), error ? std::string() : parent.string()};
}

bool isBuiltInAdapter(const Adapter& adapter) {
    return adapter.computersOwn || isBuiltInAdapterName(adapter.name);
}

bool isBuiltInAdapterName(std::string_view name) {
    const std::string text = lowered(name);
    return std::any_of(std::begin(kBuiltInNames), std::end(kBuiltInNames),
                       [&](std::string_view part) { return text.find(part) != std::string::npos; });
}

}  // namespace morvane
