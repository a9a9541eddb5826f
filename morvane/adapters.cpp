#include "morvane/adapters.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace morvane {

namespace {

// Names the kernel's drivers give their adapters, in part.
constexpr std::string_view kBuiltInNames[] = {
    "smbus i801", "smbus piix4", "smbus amd",  "smbus nforce", "smbus via",
    "smbus sis",  "smbus ali",   "i915 gmbus", "amdgpu",       "nouveau",
    "radeon",     "dp-aux",      "dpmst",      "dpddc",        "aux ",
};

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
    for (const auto& entry : std::filesystem::directory_iterator(devDir, error)) {
        const std::string file = entry.path().filename().string();
        if (file.rfind("i2c-", 0) != 0 || file.size() == 4 ||
            file.find_first_not_of("0123456789", 4) != std::string::npos) {
            continue;
        }
        Adapter adapter{entry.path().string(), {}};
        std::ifstream name(sysDir + "/" + file + "/name");
        std::getline(name, adapter.name);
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

bool isBuiltInAdapter(std::string_view name) {
    const std::string text = lowered(name);
    return std::any_of(std::begin(kBuiltInNames), std::end(kBuiltInNames),
                       [&](std::string_view part) { return text.find(part) != std::string::npos; });
}

}  // namespace morvane
