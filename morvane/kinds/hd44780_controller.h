// The HD44780 (and the many controllers that copy it) behind a 4-bit link.
#pragma once

#include "morvane/kinds/controller.h"

namespace morvane {

class Hd44780Controller final : public Controller {
public:
    const Lines& lines() const override;
    BusResult initialise(Link& link, bool afterRead, const Settings& settings,
                         const Transmit& transmit) const override;
    std::chrono::microseconds clear(Link& link) const override;
    std::chrono::microseconds longestWait() const override;
    void moveTo(Link& link, std::uint8_t address) const override;
    void cursor(Link& link, bool on) const override;
    void entryMode(Link& link) const override;
    ControllerCheck check(ControllerReader& reader, const Shadow& shadow) const override;
};

const Controller& hd44780();

}  // namespace morvane
