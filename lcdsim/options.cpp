#include "options.h"

#include <QCommandLineParser>
#include <QStringList>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "wire/address.h"
#include "wire/bus_time.h"
#include "wire/mcp23017.h"
#include "wire/printable.h"
#include "wire/socket_path.h"

namespace {

// The clocks a bus is run at, from SMBus's lowest to beyond Fast-mode Plus. The
// library waits for each answer as long as its transaction takes at the lowest.
constexpr std::uint32_t kSlowestBusHz = wire::kSlowestBusHz;
constexpr std::uint32_t kFastestBusHz = 5'000'000;

QString busHzRange() {
    return QString::number(kSlowestBusHz) + " to " + QString::number(kFastestBusHz);
}

QString fromView(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

[[noreturn]] void usageError(const QString& message) {
    std::fprintf(stderr, "lcdsim: %s\n", wire::printable(message.toStdString()).c_str());
    std::exit(2);
}

// "aip31068, st7032 or us2066: ..."
std::string controllerHelp() {
    std::string text;
    const auto kinds = lcd::controllerKinds();
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        text += i == 0 ? "" : i + 1 == kinds.size() ? " or " : ", ";
        text += kinds[i].name;
    }
    return text +
           ": a controller with its own I2C interface in place of the backpack (the address by "
           "default its first: 0x3E, 0x3E, 0x3C). The ST7032i shows nothing until its booster "
           "and follower are on; only the US2066 can be read.";
}

// "16x1 (two lines of 8 side by side, as most are), ..., 20x4 or 40x2."
QString sizeHelp() {
    const auto sizes = lcd::namedGeometries();
    QString text;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        text += i == 0 ? "" : i + 1 == sizes.size() ? " or " : ", ";
        text += fromView(sizes[i].name);
        if (!sizes[i].note.empty()) {
            text += " (" + fromView(sizes[i].note) + ")";
        }
    }
    return text + ".";
}

// Every option, with its help.
struct CommandLine {
    QCommandLineOption size{"size", sizeHelp(), "COLSxROWS", "16x2"};
    QCommandLineOption backlight{"backlight", "green or blue.", "COLOUR", "green"};
    QCommandLineOption address{"address",
                               "7-bit bus address, like 0x38 or 56 (0x38, or 0x20 for an "
                               "MCP23008's, MCP23017's or PCF8575's wiring).",
                               "ADDRESS"};
    QCommandLineOption extraDevice{
        "extra-device",
        "Another device on the bus, not a display. KIND plain (the default): it acknowledges, "
        "and reads give 0xFF; mcp23017: a bare MCP23017, as on an I/O board; pcf8575: a bare "
        "PCF8575, all its pins high; ssd1306: a graphic "
        "OLED as it powers on, whose reads give its "
        "status byte 0x40 (off); ssd1306-on: one a program has switched on (status 0x00). "
        "Writes to a graphic OLED are said on stderr. Repeatable.",
        "ADDRESS[:KIND]"};
    QCommandLineOption controller{"controller", QString::fromStdString(controllerHelp()), "KIND"};
    QCommandLineOption backlightChip{
        "backlight-chip",
        "With --controller: an RGB backlight driven by a PCA9633 at ADDRESS (pca9633@0x62 on "
        "Grove boards, pca9633@0x60 on Waveshare's and DFRobot's); the glass takes its colour.",
        "pca9633@ADDRESS"};
    QCommandLineOption busSpeed{
        "bus-speed",
        "Answer each transaction when it would end on a wire at this clock (" + busHzRange() + ").",
        "HZ"};
    QCommandLineOption socket{"socket", "Where to listen.", "PATH"};
    QCommandLineOption listen{"listen",
                              "Listen on TCP as well: tcp:PORT on 127.0.0.1, for this user's "
                              "programs only, or tcp:HOST:PORT, for anyone who reaches it.",
                              "tcp:[HOST:]PORT"};
    QCommandLineOption dump{"dump", "Print each new frame on stdout."};
    QCommandLineOption noWindow{"no-window", "Show no window (with --dump)."};
    QCommandLineOption wiring{
        "wiring",
        QString::fromStdString(wire::boardNames() + ", or a map like " + wire::exampleMap() + "."),
        "NAME|MAP", "common"};
    QCommandLineOption backlightLevel{"backlight-level",
                                      "high or low: the level that lights the backlight.", "LEVEL"};
};

lcd::Geometry sizeFrom(const QString& text) {
    const auto geometry = lcd::parseGeometry(text.toStdString());
    if (!geometry) {
        usageError("--size " + text + ": not one of " +
                   QString::fromStdString(lcd::geometryNames()));
    }
    return *geometry;
}

QString backlightFrom(const QString& text) {
    if (text != "green" && text != "blue") {
        usageError("--backlight " + text + ": green or blue");
    }
    return text;
}

std::uint8_t addressFrom(const QString& option, const QString& text) {
    const wire::ParsedAddress parsed = wire::parseAddress(text.toStdString());
    if (!parsed.address) {
        usageError(option + " " + text + ": " + QString::fromStdString(parsed.problem));
    }
    return *parsed.address;
}

// --address, or where the board's expander first can answer: an MCP23008's,
// MCP23017's or PCF8575's three address pins give it 0x20-0x27 only.
std::uint8_t displayAddressFrom(const std::optional<QString>& text, const wire::Board& board) {
    const bool mcp = board.expander != wire::Expander::pcf8574;
    if (!text) {
        return mcp ? wire::mcp23017::kFirstAddress : 0x38;
    }
    const std::uint8_t address = addressFrom("--address", *text);
    if (mcp && !wire::mcp23017::answersAt(address)) {
        usageError("--address " + *text + ": " +
                   (board.expander == wire::Expander::pcf8575 ? "a " : "an ") +
                   wire::expanderName(board.expander) + " answers only at 0x20-0x27");
    }
    return address;
}

ExtraDeviceKind extraKindFrom(const QString& option, const QString& kind) {
    if (kind == "plain") {
        return ExtraDeviceKind::plain;
    }
    if (kind == "ssd1306") {
        return ExtraDeviceKind::ssd1306;
    }
    if (kind == "ssd1306-on") {
        return ExtraDeviceKind::ssd1306On;
    }
    if (kind == "mcp23017") {
        return ExtraDeviceKind::mcp23017;
    }
    if (kind == "pcf8575") {
        return ExtraDeviceKind::pcf8575;
    }
    usageError("--extra-device " + option +
               ": KIND is plain, mcp23017, pcf8575, ssd1306 or ssd1306-on");
}

// Each --extra-device ADDRESS[:KIND], none where the display or its backlight chip is.
void extraDevicesFrom(const QStringList& texts, Options& options) {
    for (const QString& text : texts) {
        const qsizetype colon = text.indexOf(':');
        const std::uint8_t address = addressFrom("--extra-device", text.left(colon));
        const ExtraDeviceKind kind =
            colon < 0 ? ExtraDeviceKind::plain : extraKindFrom(text, text.mid(colon + 1));
        if (address == options.address) {
            usageError("--extra-device " + text + ": the display's own address");
        }
        if (address == options.backlightChip) {
            usageError("--extra-device " + text + ": the backlight chip's address");
        }
        if (options.extraDevices.contains(address) || options.bareMcp23017s.contains(address) ||
            options.modelledDevices.contains(address)) {
            usageError("--extra-device " + text + ": two devices at one address");
        }
        if (kind == ExtraDeviceKind::plain) {
            options.extraDevices.insert(address);
        } else if (kind == ExtraDeviceKind::mcp23017) {
            if (!wire::mcp23017::answersAt(address)) {
                usageError("--extra-device " + text + ": an MCP23017 answers only at 0x20-0x27");
            }
            options.bareMcp23017s.insert(address);
        } else if (kind == ExtraDeviceKind::pcf8575 && !wire::mcp23017::answersAt(address)) {
            usageError("--extra-device " + text + ": a PCF8575 answers only at 0x20-0x27");
        } else {
            options.modelledDevices[address] = kind;
        }
    }
}

lcd::NamedControllerKind controllerFrom(const QString& text) {
    const auto kind = lcd::parseControllerKind(text.toStdString());
    if (!kind) {
        usageError("--controller " + text + ": not one of aip31068 st7032 us2066");
    }
    return *kind;
}

std::uint8_t backlightChipFrom(const QString& text) {
    const QString prefix = "pca9633@";
    if (!text.startsWith(prefix)) {
        usageError("--backlight-chip " + text + ": pca9633@ADDRESS, like pca9633@0x62");
    }
    return addressFrom("--backlight-chip", text.mid(prefix.size()));
}

std::uint32_t busHzFrom(const QString& text) {
    const std::string digits = text.toStdString();
    std::uint32_t hz = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), hz);
    if (error != std::errc{} || end != digits.data() + digits.size() || hz < kSlowestBusHz ||
        hz > kFastestBusHz) {
        usageError("--bus-speed " + text + ": not a clock from " + busHzRange() + " Hz");
    }
    return hz;
}

// The backpack simulated, from --wiring NAME|MAP and --backlight-level, as the
// library's MORVANE_WIRING and MORVANE_BACKLIGHT.
wire::Board boardFrom(const QString& wiring, const std::optional<QString>& level) {
    const wire::ParsedBoard parsed = wire::parseBoard(wiring.toStdString());
    if (!parsed.board) {
        usageError("--wiring " + wiring + ": " + QString::fromStdString(parsed.problem));
    }
    wire::Board board = *parsed.board;
    if (level) {
        const auto activeHigh = wire::parseActiveHigh(level->toStdString());
        if (!activeHigh) {
            usageError("--backlight-level " + *level + ": high or low");
        }
        board.wiring.backlightActiveHigh = *activeHigh;
    }
    return board;
}

}  // namespace

Options parseOptions(const QCoreApplication& application) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "The virtual display: an HD44780 module behind a PCF8574 or MCP23008 backpack, or "
        "on an MCP23017 RGB plate, or a controller with its own I2C interface.");
    parser.addHelpOption();
    parser.addVersionOption();
    const CommandLine o;
    parser.addOptions({o.size, o.backlight, o.address, o.extraDevice, o.busSpeed, o.wiring,
                       o.backlightLevel, o.controller, o.backlightChip, o.socket, o.listen, o.dump,
                       o.noWindow});
    parser.process(application);

    Options options;
    options.geometry = sizeFrom(parser.value(o.size));
    options.backlight = backlightFrom(parser.value(o.backlight));
    options.board =
        boardFrom(parser.value(o.wiring), parser.isSet(o.backlightLevel)
                                              ? std::optional(parser.value(o.backlightLevel))
                                              : std::nullopt);
    if (parser.isSet(o.controller)) {
        options.controller = controllerFrom(parser.value(o.controller));
    }
    options.address =
        options.controller && !parser.isSet(o.address)
            ? options.controller->firstAddress
            : displayAddressFrom(
                  parser.isSet(o.address) ? std::optional(parser.value(o.address)) : std::nullopt,
                  options.board);
    if (parser.isSet(o.backlightChip)) {
        if (!options.controller) {
            usageError("--backlight-chip: only with --controller");
        }
        options.backlightChip = backlightChipFrom(parser.value(o.backlightChip));
        if (options.backlightChip == options.address) {
            usageError("--backlight-chip " + parser.value(o.backlightChip) +
                       ": the display's own address");
        }
    }
    extraDevicesFrom(parser.values(o.extraDevice), options);
    if (parser.isSet(o.busSpeed)) {
        options.busHz = busHzFrom(parser.value(o.busSpeed));
    }
    options.socket =
        parser.isSet(o.socket) ? parser.value(o.socket).toStdString() : wire::defaultSocketPath();
    if (parser.isSet(o.listen)) {
        const wire::ParsedEndpoint parsed =
            wire::parseTcpEndpoint(parser.value(o.listen).toStdString());
        if (!parsed.endpoint) {
            usageError("--listen " + QString::fromStdString(parsed.problem));
        }
        options.tcp = parsed.endpoint;
    }
    options.dump = parser.isSet(o.dump);
    options.window = !parser.isSet(o.noWindow);
    return options;
}

bool needsWindowSystem(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        for (const char* option :
             {"--no-window", "-h", "--help", "--help-all", "-v", "--version"}) {
            if (std::strcmp(argv[i], option) == 0) {
                return false;
            }
        }
    }
    return true;
}
