// morvane-probe: what is on the I2C buses, which display the library would
// use, and, with --test, whether that display answers as it should.
#include <cstdio>
#include <span>

#include "morvane/finding/settings.h"
#include "probe/findings.h"
#include "probe/json_report.h"
#include "probe/options.h"
#include "probe/probe_messages.h"

int main(int argc, char** argv) {
    const probe::Options options =
        probe::parseOptions(std::span<const char* const>(argv + 1, argc - 1));
    if (!options.problem.empty()) {
        std::fprintf(stderr, "morvane-probe: %s\n%s\n", options.problem.c_str(),
                     probe::messages::usage().c_str());
        return 2;
    }
    if (options.help || options.version) {
        std::printf("%s\n", options.help ? probe::messages::help().c_str()
                                         : "morvane-probe " PROBE_VERSION);
        return 0;
    }
    // The address testlcd asks for: LCD_Init(112), the 8-bit form of 0x38.
    const probe::Findings findings =
        probe::probeTheBuses(morvane::readSettings(112), {options.all, options.test});
    if (options.json) {
        std::fputs(probe::jsonReport(findings).c_str(), stdout);
    } else {
        for (const std::string& line : probe::messages::report(findings)) {
            std::printf("%s\n", line.c_str());
        }
    }
    return probe::exitStatus(findings);
}
