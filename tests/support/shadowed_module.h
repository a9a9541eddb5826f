// The library's shadow of what the display should show, beside a module on a
// bus in this process given the same calls, through the library's link: so that
// the shadow, and the checks made against it, meet a controller that did what
// it was told (or, disturbed, did not).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "module_bus.h"
#include "morvane/display/shadow.h"
#include "morvane/kinds/expander_link.h"
#include "morvane/kinds/hd44780_controller.h"
#include "port_driver.h"
#include "wire/hd44780.h"

namespace testing_support {

class ShadowedModule {
public:
    explicit ShadowedModule(wire::Board board = {}) : bus_(0x38, board) { initialise(); }

    // "init cls pos:N print:TEXT cursor:1", one call a word.
    void calls(const std::string& text) {
        std::istringstream words(text);
        for (std::string word; words >> word;) {
            call(word);
        }
    }

    // A power cut, the initialisation, then the shadow written back; how many
    // characters that wrote.
    int restore() {
        bus_.module().powerCycle();
        initialise();
        int characters = 0;
        bus_.module().controller().onWrite = [&](bool rs, std::uint8_t) { characters += rs; };
        send([&](morvane::Link& w) { shadow_.restore(w, morvane::hd44780()); });
        bus_.module().controller().onWrite = nullptr;
        return characters;
    }

    ModuleBus& bus() { return bus_; }
    lcd::Module& module() { return bus_.module(); }
    const morvane::Shadow& shadow() const { return shadow_; }
    // Read through the pins: a board with RW wired, through a PCF8574.
    std::uint8_t moduleCounter() {
        return PortDriver(bus_.module()).read(false) & wire::hd44780::kAddressCounterMask;
    }
    // Both lines of the module's RAM, 40 characters each.
    std::vector<std::string> moduleLines() { return bus_.module().controller().rows({40, 2}); }
    bool moduleCursor() { return bus_.module().controller().cursor({40, 2}).underline; }

private:
    // The board made the port (an MCP23008's registers set), then the controller
    // initialised by instruction.
    void initialise() {
        EXPECT_TRUE(morvane::ExpanderLink(bus_, 0x38, bus_.module().board()).setUp());
        PortDriver(bus_.module()).initialise();
    }

    void call(const std::string& word) {
        using namespace wire::hd44780;
        const auto colon = word.find(':');
        const std::string name = word.substr(0, colon);
        const std::string argument = colon == std::string::npos ? "" : word.substr(colon + 1);
        if (name == "init") {
            shadow_.initialise();
            initialise();
        } else if (name == "cls") {
            shadow_.clear();
            send([](morvane::Link& w) { w.instruction(kClearDisplay); });
        } else if (name == "pos") {
            const auto address = static_cast<std::uint8_t>(std::stoi(argument));
            shadow_.moveTo(address);
            send([&](morvane::Link& w) { w.instruction(kSetDdramAddress | address); });
        } else if (name == "print") {
            for (const char c : argument) {
                shadow_.write(static_cast<std::uint8_t>(c));
            }
            send([&](morvane::Link& w) {
                for (const char c : argument) {
                    w.data(static_cast<std::uint8_t>(c));
                }
            });
        } else {
            const bool on = argument == "1";
            shadow_.cursor(on);
            send([&](morvane::Link& w) {
                w.instruction(kDisplayControl | kDisplayOn | (on ? kCursorOn : 0));
            });
        }
    }

    template <typename Build>
    void send(const Build& build) {
        morvane::ExpanderLink link(bus_, 0x38, bus_.module().board());
        build(link);
        ASSERT_TRUE(link.flush());
    }

    ModuleBus bus_;
    morvane::Shadow shadow_;
};

}  // namespace testing_support
