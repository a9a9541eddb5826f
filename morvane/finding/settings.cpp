#include "morvane/finding/settings.h"

#include <cstdlib>
#include <iterator>
#include <utility>

#include "morvane/buses/open_bus.h"
#include "morvane/finding/variables.h"
#include "wire/address.h"

namespace morvane {

namespace {

// A whole number of seconds from 0 (off) to kLongestRefresh.
std::optional<std::chrono::seconds> parseSeconds(std::string_view text) {
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != text.npos) {
        return std::nullopt;
    }
    const std::chrono::seconds seconds{std::stol(std::string(text))};
    if (seconds > kLongestRefresh) {
        return std::nullopt;
    }
    return seconds;
}

// A whole number from 0 to highest.
std::optional<int> parseWhole(std::string_view text, int highest) {
    if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != text.npos) {
        return std::nullopt;
    }
    const int value = std::stoi(std::string(text));
    if (value > highest) {
        return std::nullopt;
    }
    return value;
}

// MORVANE_CONTROLLER's names, lcdsim's --controller names.
constexpr std::pair<std::string_view, NamedController> kControllerNames[] = {
    {"us2066", NamedController::us2066},
    {"st7032", NamedController::st7032},
    {"aip31068", NamedController::aip31068},
};

std::optional<NamedController> parseController(std::string_view text) {
    for (const auto& [name, controller] : kControllerNames) {
        if (text == name) {
            return controller;
        }
    }
    return std::nullopt;
}

std::string controllerNames() {
    std::string text;
    for (std::size_t i = 0; i < std::size(kControllerNames); ++i) {
        text += (i == 0 ? "" : i + 1 == std::size(kControllerNames) ? " or " : ", ");
        text += kControllerNames[i].first;
    }
    return text;
}

// The variable's value; empty when it is unset or empty.
std::string_view valueOf(std::string_view variable) {
    const char* value = std::getenv(std::string(variable).c_str());
    return value ? value : "";
}

}  // namespace

Settings readSettings(std::int32_t callerAddress) {
    Settings settings;
    const auto refuse = [&](std::string_view variable, std::string_view value,
                            std::string problem) {
        settings.problems.push_back({variable, std::string(value), std::move(problem)});
    };
    if (const std::string_view address = valueOf(variables::kAddress); !address.empty()) {
        const wire::ParsedAddress parsed = wire::parseAddress(address);
        if (parsed.address) {
            settings.address = *parsed.address;
            settings.addressSet = true;
        } else {
            refuse(variables::kAddress, address, parsed.problem);
        }
    }
    if (!settings.addressSet) {
        const wire::ParsedAddress callers = wire::busAddress(callerAddress);
        settings.address = callers.address.value_or(0);
        settings.addressUsable = callers.address.has_value();
        if (!callers.address) {
            refuse(kCallersAddress, std::to_string(callerAddress), callers.problem);
        }
    }
    if (const std::string_view wiring = valueOf(variables::kWiring); !wiring.empty()) {
        const wire::ParsedBoard parsed = wire::parseBoard(wiring);
        if (parsed.board) {
            settings.board = parsed.board;
        } else {
            refuse(variables::kWiring, wiring, parsed.problem);
        }
    }
    if (const std::string_view level = valueOf(variables::kBacklight); !level.empty()) {
        settings.backlightActiveHigh = wire::parseActiveHigh(level);
        if (!settings.backlightActiveHigh) {
            refuse(variables::kBacklight, level, "neither high nor low");
        }
    }
    if (const std::string_view refresh = valueOf(variables::kRefresh); !refresh.empty()) {
        if (const auto seconds = parseSeconds(refresh); !seconds) {
            refuse(variables::kRefresh, refresh,
                   "not a whole number of seconds from 0 (off) to " +
                       std::to_string(kLongestRefresh.count()));
        } else if (seconds->count() > 0) {
            settings.refresh = seconds;
        }
    }
    if (const std::string_view contrast = valueOf(variables::kContrast); !contrast.empty()) {
        if (const auto value = parseWhole(contrast, kHighestContrast)) {
            settings.contrast = static_cast<std::uint8_t>(*value);
        } else {
            refuse(variables::kContrast, contrast,
                   "not a whole number from 0 to " + std::to_string(kHighestContrast));
        }
    }
    // Named only where the address is: the one set is never switched, so the
    // controller named is the one there. A controller with its own I2C
    // interface has no wiring: beside MORVANE_WIRING one of the two is wrong.
    if (const std::string_view controller = valueOf(variables::kController); !controller.empty()) {
        const std::optional<NamedController> named = parseController(controller);
        if (!named) {
            refuse(variables::kController, controller,
                   "not a controller name (" + controllerNames() + ")");
        } else if (!settings.addressSet) {
            refuse(variables::kController, controller,
                   "only used with " + std::string(variables::kAddress) +
                       " (set it to the controller's address)");
        } else if (settings.board) {
            refuse(variables::kController, controller,
                   "not used beside " + std::string(variables::kWiring) +
                       " (a controller with its own I2C interface has no wiring)");
        } else {
            settings.controller = named;
        }
    }
    if (const std::string_view device = valueOf(variables::kDevice); !device.empty()) {
        settings.device = device;
    } else {
        settings.device = defaultDevice();
        settings.defaultDevice = true;
    }
    return settings;
}

}  // namespace morvane
