// lcdsim: the virtual display. It answers on the driver library's socket and
// shows what a module would show with the bytes it receives.
#include <unistd.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <set>

#include "dump_output.h"
#include "lcdsim/core/board_text.h"
#include "lcdsim/core/bus_status.h"
#include "lcdsim/core/frame.h"
#include "lcdsim/core/listener.h"
#include "lcdsim/core/packet_receiver.h"
#include "main_window.h"
#include "socket_server.h"
#include "wire/address.h"
#include "wire/printable.h"
#include "wire/socket_path.h"
#include "wire/wiring.h"

namespace {

struct Options {
    lcd::Geometry geometry;
    QString backlight = "green";
    std::uint8_t address = 0x38;
    std::set<std::uint8_t> extraDevices;
    std::uint32_t busHz = 0;  // 0: answers at once
    std::string socket = wire::defaultSocketPath();
    bool dump = false;
    bool window = true;
    wire::Board board;
};

[[noreturn]] void usageError(const QString& message) {
    std::fprintf(stderr, "lcdsim: %s\n", wire::printable(message.toStdString()).c_str());
    std::exit(2);
}

// The clocks a bus is run at, from SMBus's lowest to beyond Fast-mode Plus. The
// library waits for each answer as long as its transaction takes at the lowest.
constexpr std::uint32_t kSlowestBusHz = 10'000;
constexpr std::uint32_t kFastestBusHz = 5'000'000;

std::optional<std::uint32_t> parseBusHz(const std::string& text) {
    std::uint32_t hz = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), hz);
    if (error != std::errc{} || end != text.data() + text.size() || hz < kSlowestBusHz ||
        hz > kFastestBusHz) {
        return std::nullopt;
    }
    return hz;
}

// The backpack simulated, from --wiring NAME|MAP and --backlight-level, as the
// library's MORVANE_WIRING and MORVANE_BACKLIGHT.
wire::Board boardFrom(const QCommandLineParser& parser, const QCommandLineOption& wiringOption,
                      const QCommandLineOption& levelOption) {
    const wire::ParsedBoard parsed = wire::parseBoard(parser.value(wiringOption).toStdString());
    if (!parsed.board) {
        usageError("--wiring " + parser.value(wiringOption) + ": " +
                   QString::fromStdString(parsed.problem));
    }
    wire::Board board = *parsed.board;
    if (parser.isSet(levelOption)) {
        const auto level = wire::parseActiveHigh(parser.value(levelOption).toStdString());
        if (!level) {
            usageError("--backlight-level " + parser.value(levelOption) + ": high or low");
        }
        board.wiring.backlightActiveHigh = *level;
    }
    return board;
}

Options parse(const QCoreApplication& application) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "The virtual display: an HD44780 module behind a PCF8574 or MCP23008 backpack.");
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption size(
        "size",
        "16x1 (two lines of 8 side by side, as most are), 16x1-one-line (one line of 16), 16x2, "
        "16x4, 20x2, 20x4 or 40x2.",
        "COLSxROWS", "16x2");
    const QCommandLineOption backlight("backlight", "green or blue.", "COLOUR", "green");
    const QCommandLineOption address("address", "7-bit bus address, like 0x38 or 56.", "ADDRESS",
                                     "0x38");
    const QCommandLineOption extraDevice(
        "extra-device",
        "Another device on the bus, not a display: it acknowledges, and reads give 0xFF. "
        "Repeatable.",
        "ADDRESS");
    const QCommandLineOption busSpeed(
        "bus-speed",
        "Answer each transaction when it would end on a wire at this clock (10000 to 5000000).",
        "HZ");
    const QCommandLineOption socket("socket", "Where to listen.", "PATH");
    const QCommandLineOption dump("dump", "Print each new frame on stdout.");
    const QCommandLineOption noWindow("no-window", "Show no window (with --dump).");
    const QCommandLineOption wiring("wiring",
                                    "common, rs-e-swapped, data-low, mcp23008, or a map like "
                                    "rs=P0,rw=P1,e=P2,d4=P4,d5=P5,d6=P6,d7=P7,bl=P3.",
                                    "NAME|MAP", "common");
    const QCommandLineOption backlightLevel(
        "backlight-level", "high or low: the level that lights the backlight.", "LEVEL");
    parser.addOptions({size, backlight, address, extraDevice, busSpeed, wiring, backlightLevel,
                       socket, dump, noWindow});
    parser.process(application);

    Options options;
    const auto geometry = lcd::parseGeometry(parser.value(size).toStdString());
    if (!geometry) {
        usageError("--size " + parser.value(size) + ": not one of " +
                   QString::fromStdString(lcd::geometryNames()));
    }
    options.geometry = *geometry;
    options.backlight = parser.value(backlight);
    if (options.backlight != "green" && options.backlight != "blue") {
        usageError("--backlight " + options.backlight + ": green or blue");
    }
    const wire::ParsedAddress parsed = wire::parseAddress(parser.value(address).toStdString());
    if (!parsed.address) {
        usageError("--address " + parser.value(address) + ": " +
                   QString::fromStdString(parsed.problem));
    }
    options.address = *parsed.address;
    for (const QString& text : parser.values(extraDevice)) {
        const wire::ParsedAddress extra = wire::parseAddress(text.toStdString());
        if (!extra.address) {
            usageError("--extra-device " + text + ": " + QString::fromStdString(extra.problem));
        }
        if (*extra.address == options.address) {
            usageError("--extra-device " + text + ": the display's own address");
        }
        options.extraDevices.insert(*extra.address);
    }
    if (parser.isSet(busSpeed)) {
        const auto hz = parseBusHz(parser.value(busSpeed).toStdString());
        if (!hz) {
            usageError("--bus-speed " + parser.value(busSpeed) + ": not a clock from " +
                       QString::number(kSlowestBusHz) + " to " + QString::number(kFastestBusHz) +
                       " Hz");
        }
        options.busHz = *hz;
    }
    if (parser.isSet(socket)) {
        options.socket = parser.value(socket).toStdString();
    }
    options.dump = parser.isSet(dump);
    options.window = !parser.isSet(noWindow);
    options.board = boardFrom(parser, wiring, backlightLevel);
    return options;
}

// No display is needed without the window, nor to print the help or the version.
bool wantsWindow(int argc, char** argv) {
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

}  // namespace

int main(int argc, char* argv[]) {
    const std::unique_ptr<QCoreApplication> application =
        wantsWindow(argc, argv) ? std::make_unique<QApplication>(argc, argv)
                                : std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setApplicationVersion(LCDSIM_VERSION);
    const Options options = parse(*application);

    // A reader of the dump that goes away must not take the display with it.
    std::signal(SIGPIPE, SIG_IGN);

    const lcd::Listening listening = lcd::listenOn(options.socket);
    if (listening.fd < 0) {
        std::fprintf(stderr, "lcdsim: %s\n", wire::printable(listening.error).c_str());
        return listening.peerAlive ? 2 : 1;
    }

    lcd::PacketReceiver receiver(options.address, options.extraDevices, options.board);
    std::unique_ptr<MainWindow> window;
    if (options.window) {
        window = std::make_unique<MainWindow>(receiver, options.geometry,
                                              panelColours(options.backlight),
                                              QString::fromStdString(options.socket));
        window->show();
    }

    // When the dump's reader goes away: a window goes on showing, a display with
    // no window has nothing left to do and ends, removing its socket.
    std::unique_ptr<DumpOutput> dump;
    if (options.dump) {
        dump = std::make_unique<DumpOutput>(STDOUT_FILENO, [&window] {
            if (!window) {
                QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
            }
        });
    }
    const auto dumpFrame = [&] {
        if (dump) {
            dump->show(lcd::frameText(receiver.module().controller(), options.geometry));
        }
    };
    if (window) {
        window->setOnPowerCycle(dumpFrame);
    }
    std::optional<std::uint8_t> lastUnanswered;
    const auto onPacket = [&](std::span<const std::uint8_t> packet) {
        std::vector<std::uint8_t> answer = receiver.take(packet);
        if (receiver.unanswered() != lastUnanswered) {
            lastUnanswered = receiver.unanswered();
            std::fprintf(stderr, "lcdsim: nothing answers at %s\n",
                         wire::hex(*lastUnanswered).c_str());
        }
        dumpFrame();
        return answer;
    };
    const auto onTurn = [&] {
        if (window) {
            window->refresh();
        }
    };
    SocketServer server(listening.fd, onPacket, onTurn, options.busHz);
    dumpFrame();  // the module as it powers on
    const std::string others =
        options.extraDevices.empty()
            ? ""
            : " (other devices at " + lcd::addressList(options.extraDevices) + ")";
    std::fprintf(stderr, "lcdsim: the display at %s%s answers on %s\n",
                 wire::hex(options.address).c_str(), others.c_str(),
                 wire::printable(options.socket).c_str());
    std::fprintf(stderr, "lcdsim: %s\n", lcd::boardText(options.board).c_str());
    const int code = QCoreApplication::exec();
    lcd::removeSocket(listening);
    return code;
}
