// lcdsim's command line: what to simulate and how to show it.
#pragma once

#include <QCoreApplication>
#include <QString>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "lcdsim/model/control_byte_display.h"
#include "lcdsim/model/geometry.h"
#include "wire/tcp_endpoint.h"
#include "wire/wiring.h"

// What an --extra-device is: a plain device (it acknowledges, reads give 0xFF),
// or a graphic OLED, switched off as it powers on or on as a program left it.
enum class ExtraDeviceKind { plain, mcp23017, pcf8575, ssd1306, ssd1306On };

struct Options {
    lcd::Geometry geometry;
    QString backlight = "green";
    std::uint8_t address = 0x38;
    std::set<std::uint8_t> extraDevices;   // plain: they acknowledge, reads give 0xFF
    std::set<std::uint8_t> bareMcp23017s;  // --extra-device ADDRESS:mcp23017
    std::map<std::uint8_t, ExtraDeviceKind> modelledDevices;  // the graphic OLEDs and bare PCF8575s
    // A controller with its own I2C interface in place of the backpack, and the
    // address of its backlight chip.
    std::optional<lcd::NamedControllerKind> controller;
    std::optional<std::uint8_t> backlightChip;
    std::uint32_t busHz = 0;               // 0: answers at once
    std::string socket;                    // where to listen
    std::optional<wire::TcpEndpoint> tcp;  // --listen: on TCP as well
    bool dump = false;
    bool window = true;
    wire::Board board;
};

// The options given, or, for the help, the version or a usage error, the
// program's end (the code 2 for an error, after one line on stderr).
Options parseOptions(const QCoreApplication& application);

// Whether the options ask for a window system: not without the window, nor to
// print the help or the version.
bool needsWindowSystem(int argc, char** argv);
