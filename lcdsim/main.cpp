// lcdsim: the virtual display. It answers on the driver library's socket (and,
// when asked, on TCP) and shows what a module would show with the bytes it receives.
#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>

#include "dump_output.h"
#include "lcdsim/core/board_text.h"
#include "lcdsim/core/bus_status.h"
#include "lcdsim/core/frame.h"
#include "lcdsim/core/listener.h"
#include "lcdsim/core/lock_link.h"
#include "lcdsim/core/packet_receiver.h"
#include "lcdsim/core/tcp_listener.h"
#include "lcdsim/model/graphic_oled.h"
#include "lcdsim/model/pcf8575.h"
#include "main_window.h"
#include "options.h"
#include "socket_server.h"
#include "wire/address.h"
#include "wire/printable.h"

namespace {

std::unique_ptr<QCoreApplication> makeApplication(int& argc, char** argv) {
    if (needsWindowSystem(argc, argv)) {
        return std::make_unique<QApplication>(argc, argv);
    }
    return std::make_unique<QCoreApplication>(argc, argv);
}

std::unique_ptr<MainWindow> showWindow(lcd::PacketReceiver& receiver, const Options& options) {
    auto window =
        std::make_unique<MainWindow>(receiver, options.geometry, panelColours(options.backlight),
                                     QString::fromStdString(options.socket));
    window->show();
    return window;
}

// --dump: each new frame on stdout, written without ever waiting for the reader.
// When the reader goes away, a window goes on showing; a display with no window
// has nothing left to do and ends, removing its socket.
class FrameDump {
public:
    FrameDump(bool on, bool endWhenUnread, const lcd::PacketReceiver& receiver,
              lcd::Geometry geometry)
        : receiver_(receiver), geometry_(geometry) {
        if (on) {
            output_ = std::make_unique<DumpOutput>(STDOUT_FILENO, [endWhenUnread] {
                if (endWhenUnread) {
                    QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
                }
            });
        }
    }

    void update() {
        if (output_) {
            output_->show(lcd::frameText(receiver_, geometry_));
        }
    }

private:
    const lcd::PacketReceiver& receiver_;
    lcd::Geometry geometry_;
    std::unique_ptr<DumpOutput> output_;
};

// One line on stderr each time writes start going to another address where
// nothing answers.
class UnansweredLine {
public:
    void follow(const lcd::PacketReceiver& receiver) {
        if (receiver.unanswered() == last_) {
            return;
        }
        last_ = receiver.unanswered();
        std::fprintf(stderr, "lcdsim: nothing answers at %s\n", wire::hex(*last_).c_str());
    }

private:
    std::optional<std::uint8_t> last_;
};

// Where the display answers, and the board it simulates. Scripts take the first
// line (its "answers on") as the sign that drivers can reach the display, so it
// comes once the socket is served (scripts/wait.sh).
void sayStarted(const Options& options, const lcd::PacketReceiver& receiver,
                const std::string& tcp) {
    std::set<std::uint8_t> addresses = options.extraDevices;
    addresses.insert(options.bareMcp23017s.begin(), options.bareMcp23017s.end());
    for (const auto& [address, kind] : options.modelledDevices) {
        addresses.insert(address);
    }
    const std::string others =
        addresses.empty() ? "" : " (other devices at " + lcd::addressList(addresses) + ")";
    std::fprintf(stderr, "lcdsim: the display at %s%s answers on %s%s\n",
                 wire::hex(options.address).c_str(), others.c_str(),
                 wire::printable(options.socket).c_str(),
                 tcp.empty() ? "" : (" and on " + wire::printable(tcp)).c_str());
    std::fprintf(stderr, "lcdsim: %s\n", lcd::boardText(receiver).c_str());
}

// The devices the options put on the bus besides the display's module.
void attachDevices(const Options& options, lcd::PacketReceiver& receiver) {
    if (options.controller) {
        receiver.setControlByteDisplay(
            lcd::makeControlByteDisplay(options.controller->kind, options.address));
    }
    if (options.backlightChip) {
        receiver.setBacklightChip(std::make_unique<lcd::Pca9633>(*options.backlightChip));
    }
    for (const std::uint8_t address : options.bareMcp23017s) {
        receiver.addBareMcp23017(address);
    }
    for (const auto& [address, kind] : options.modelledDevices) {
        if (kind == ExtraDeviceKind::pcf8575) {
            receiver.addDevice(std::make_unique<lcd::BarePcf8575>(address));
        } else {
            receiver.addDevice(
                std::make_unique<lcd::GraphicOled>(address, kind == ExtraDeviceKind::ssd1306On));
        }
    }
    receiver.onNotedWrite = [](const lcd::PacketReceiver::NotedWrite& write) {
        std::string bytes;
        for (const std::uint8_t byte : write.bytes) {
            char hex[4];
            std::snprintf(hex, sizeof hex, " %02x", byte);
            bytes += hex;
        }
        std::fprintf(stderr, "lcdsim: written at %s, %s:%s\n", wire::hex(write.address).c_str(),
                     write.what.c_str(), bytes.empty() ? " nothing" : bytes.c_str());
    };
}

// On loopback, only this user's programs are served, as on the socket in its
// private directory; another user's connection is closed at once, said once.
class TcpAdmission {
public:
    explicit TcpAdmission(bool loopback) : loopback_(loopback) {}

    bool operator()(int fd) {
        if (!loopback_) {
            return true;
        }
        const std::optional<uid_t> user = lcd::peerUser(fd);
        if (user == ::geteuid()) {
            return true;
        }
        const long shown = user ? static_cast<long>(*user) : -1;
        if (said_.insert(shown).second) {
            std::fprintf(stderr,
                         "lcdsim: a connection over TCP from %s refused: only user %u's programs "
                         "are served on loopback\n",
                         user ? ("user " + std::to_string(*user)).c_str() : "an unknown user",
                         static_cast<unsigned>(::geteuid()));
        }
        return false;
    }

private:
    bool loopback_;
    std::set<long> said_;
};

}  // namespace

int main(int argc, char* argv[]) {
    const std::unique_ptr<QCoreApplication> application = makeApplication(argc, argv);
    QCoreApplication::setApplicationVersion(LCDSIM_VERSION);
    const Options options = parseOptions(*application);

    // A reader of the dump that goes away must not take the display with it.
    std::signal(SIGPIPE, SIG_IGN);

    const lcd::Listening listening = lcd::listenOn(options.socket);
    if (listening.fd < 0) {
        std::fprintf(stderr, "lcdsim: %s\n", wire::printable(listening.error).c_str());
        return listening.peerAlive ? 2 : 1;
    }

    lcd::TcpListening tcp;
    std::optional<lcd::LockLink> lockLink;
    if (options.tcp) {
        tcp = lcd::listenOnTcp(*options.tcp);
        if (tcp.fd < 0) {
            std::fprintf(stderr, "lcdsim: cannot listen on %s\n",
                         wire::printable(tcp.error).c_str());
            lcd::removeSocket(listening);
            return 1;
        }
        lockLink.emplace(options.socket, tcp.address, tcp.port);
    }

    lcd::PacketReceiver receiver(options.address, options.extraDevices, options.board);
    attachDevices(options, receiver);
    const std::unique_ptr<MainWindow> window =
        options.window ? showWindow(receiver, options) : nullptr;
    FrameDump dump(options.dump, !window, receiver, options.geometry);
    if (window) {
        // The power-on frame at once, and a plate's buttons as they are held.
        window->setOnPowerCycle([&dump] { dump.update(); });
        window->setOnButtons([&dump] { dump.update(); });
    }
    UnansweredLine unanswered;
    const auto onPacket = [&](std::span<const std::uint8_t> packet) {
        std::vector<std::uint8_t> answer = receiver.take(packet);
        unanswered.follow(receiver);
        dump.update();
        return answer;
    };
    const auto onTurn = [&] {
        if (window) {
            window->refresh();
        }
    };
    SocketServer server(listening.fd, onPacket, onTurn, options.busHz);
    if (options.tcp) {
        server.serveTcp(tcp.fd, TcpAdmission(tcp.loopback));
    }
    dump.update();  // the module as it powers on
    sayStarted(options, receiver, options.tcp ? options.tcp->text() : std::string());

    const int code = QCoreApplication::exec();
    lcd::removeSocket(listening);
    return code;
}
