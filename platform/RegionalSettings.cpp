#include "RegionalSettings.h"

namespace platform {

namespace {

RegionalSettings& current() {
    static RegionalSettings settings = RegionalSettingsFromLocale();
    return settings;
}

}  // namespace

const RegionalSettings& CurrentRegionalSettings() {
    return current();
}

void ReloadRegionalSettings() {
    current() = RegionalSettingsFromLocale();
}

void SetRegionalSettings(const RegionalSettings& settings) {
    current() = settings;
}

}  // namespace platform
