#include "morvane/kinds/enable_pulses.h"

namespace morvane {

PulsesSeen pulseEnable(const AtLevel& atLevel) {
    bool undriven = true, driven = false;
    for (const bool enable : {false, true, false, true, false}) {
        bool dataHigh = false;
        if (BusResult r = atLevel(enable, dataHigh); !r) {
            return {r};
        }
        if (enable) {
            driven = driven || !dataHigh;
        } else {
            undriven = undriven && dataHigh;
        }
    }
    return {{}, undriven && driven};
}

}  // namespace morvane
