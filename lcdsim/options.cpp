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
    QCommandLineOption address{
        "address", "7-bit bus address, like 0x38 or 56 (0x38, or 0x20 for an MCP23017's wiring).",
        "ADDRESS"};
    QCommandLineOption extraDevice{
        "extra-device",
        "Another device on the bus, not a display. KIND plain (the default): it acknowledges, "
        "and reads give 0xFF; mcp23017: a bare MCP23017, as on an I/O board. Repeatable.",
        "ADDRESS[:KIND]"};
    QCommandLineOption busSpeed{
        "bus-speed",
        "Answer each transaction when it would end on a wire at this clock (" + busHzRange() + ").",
        "HZ"};
    QCommandLineOption socket{"socket", "Where to listen.", "PATH"};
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

// --address, or where the board's expander first can answer: the MCP23017's
// three address pins give it 0x20-0x27 only.
std::uint8_t displayAddressFrom(const std::optional<QString>& text, const wire::Board& board) {
    const bool mcp23017 = board.expander == wire::Expander::mcp23017;
    if (!text) {
        return mcp23017 ? wire::mcp23017::kFirstAddress : 0x38;
    }
    const std::uint8_t address = addressFrom("--address", *text);
    if (mcp23017 && !wire::mcp23017::answersAt(address)) {
        usageError("--address " + *text + ": an MCP23017 answers only at 0x20-0x27");
    }
    return address;
}

// --extra-device ADDRESS[:KIND], each into the set of its kind.
void extraDevicesFrom(const QStringList& texts, Options& options) {
    for (const QString& text : texts) {
        const qsizetype colon = text.indexOf(':');
        const QString kind = colon < 0 ? QString("plain") : text.mid(colon + 1);
        const std::uint8_t address = addressFrom("--extra-device", text.left(colon));
        if (address == options.address) {
            usageError("--extra-device " + text + ": the display's own address");
        }
        if (kind == "plain") {
            options.extraDevices.insert(address);
        } else if (kind == "mcp23017") {
            if (!wire::mcp23017::answersAt(address)) {
                usageError("--extra-device " + text + ": an MCP23017 answers only at 0x20-0x27");
            }
            options.bareMcp23017s.insert(address);
        } else {
            usageError("--extra-device " + text + ": a kind that is not plain or mcp23017");
        }
        if (options.extraDevices.contains(address) && options.bareMcp23017s.contains(address)) {
            usageError("--extra-device " + text + ": two devices at one address");
        }
    }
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
        "on an MCP23017 RGB plate.");
    parser.addHelpOption();
    parser.addVersionOption();
    const CommandLine o;
    parser.addOptions({o.size, o.backlight, o.address, o.extraDevice, o.busSpeed, o.wiring,
                       o.backlightLevel, o.socket, o.dump, o.noWindow});
    parser.process(application);

    Options options;
    options.geometry = sizeFrom(parser.value(o.size));
    options.backlight = backlightFrom(parser.value(o.backlight));
    options.board =
        boardFrom(parser.value(o.wiring), parser.isSet(o.backlightLevel)
                                              ? std::optional(parser.value(o.backlightLevel))
                                              : std::nullopt);
    options.address = displayAddressFrom(
        parser.isSet(o.address) ? std::optional(parser.value(o.address)) : std::nullopt,
        options.board);
    extraDevicesFrom(parser.values(o.extraDevice), options);
    if (parser.isSet(o.busSpeed)) {
        options.busHz = busHzFrom(parser.value(o.busSpeed));
    }
    options.socket =
        parser.isSet(o.socket) ? parser.value(o.socket).toStdString() : wire::defaultSocketPath();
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
