// What each display operation costs on the bus: transactions, bytes, time spent
// waiting for the controller, wire time at 100 kHz, and wall time against a
// local virtual bus, for each backpack; and the common board over TCP, as a
// Windows program reaches lcdsim, whose rows must show the socket's bytes. The
// clock's tick (LCD_Pos(0), then the 25-character en-US clock line) three ways:
// the whole line, as every tick cost before prints sent only the cells they
// change, and still costs the first time; one second changed; the minute
// changed. Prints tables; asserts nothing.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include "bridge_models.h"
#include "lcdsim/core/board_text.h"
#include "morvane/buses/hid/hid_bus.h"
#include "morvane/buses/open_bus.h"
#include "morvane/display/display.h"
#include "morvane/finding/discovery.h"
#include "temp_dir.h"
#include "virtual_bus.h"
#include "wire/bus_time.h"
#include "wire/wiring.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Counts {
    long transactions = 0;
    long bytes = 0;
};

// Counts what goes over the real socket bus. With a longest write, it refuses
// longer ones before anything reaches the wire, as a USB bridge's driver does
// (an SMBus host's I2C block write takes 33 bytes, its send byte one).
class CountingBus final : public morvane::Bus {
public:
    CountingBus(std::unique_ptr<morvane::Bus> inner, Counts& counts,
                std::size_t longest = kMaxTransaction)
        : Bus(inner->device()), inner_(std::move(inner)), counts_(counts), longest_(longest) {}

    morvane::BusResult write(std::uint8_t address, std::span<const std::uint8_t> bytes) override {
        if (bytes.size() > longest_) {
            return {morvane::BusStatus::tooLong,
                    morvane::systemError(device(), morvane::Step::write, address, EINVAL)};
        }
        return counted(inner_->write(address, bytes), bytes.size());
    }
    morvane::BusResult read(std::uint8_t address, std::span<std::uint8_t> into) override {
        return counted(inner_->read(address, into), into.size());
    }
    // Without its lock file's count the display could not know its cells.
    int lockFile(std::uint8_t address) override { return inner_->lockFile(address); }

private:
    // An address nobody acknowledges ends the transaction after its address byte.
    morvane::BusResult counted(morvane::BusResult result, std::size_t bytes) {
        ++counts_.transactions;
        if (result.status != morvane::BusStatus::noAnswer) {
            counts_.bytes += static_cast<long>(bytes);
        }
        return result;
    }

    std::unique_ptr<morvane::Bus> inner_;
    Counts& counts_;
    std::size_t longest_;
};

// The clock of a real bus, the PCF8574's fastest.
constexpr std::uint32_t kBusHz = 100'000;

// Each transaction's bytes and its address byte on a wire at kBusHz.
double wireMicroseconds(const Counts& c) {
    const auto transactions = static_cast<std::uint64_t>(c.transactions);
    const auto bytes = static_cast<std::uint64_t>(c.bytes) + transactions;
    return std::chrono::duration<double, std::micro>(
               wire::wireTime(wire::busClocks(transactions, bytes), kBusHz))
        .count();
}

struct Adapter {
    const char* name = nullptr;  // nullptr: a plain I2C adapter, the board's tables
    std::size_t longest = morvane::Bus::kMaxTransaction;
    bool overTcp = false;  // the virtual bus reached over TCP
};

// The module behind the virtual bus: a backpack's board, or a controller with its
// own I2C interface put in its place (and its backlight chip).
struct Module {
    wire::Board board;
    std::uint8_t address = 0x38;
    std::function<void(lcd::PacketReceiver&)> attach{};  // empty: the backpack
    bool addressSet = false;                             // MORVANE_ADDRESS names it
};

// The table for one board behind the virtual bus, the wiring left to detection;
// for an adapter that takes at most so many bytes a write, once its limit is
// learned.
void measure(const Module& module, Adapter adapter = {}) {
    testing_support::TempDir dir;
    const std::string socket = dir.file("lcd.sock");
    testing_support::VirtualBus bus{socket, module.address, module.board, adapter.overTcp};
    if (module.attach) {
        bus.withReceiver(module.attach);
    }
    testing_support::VirtualBus busAt0x27{dir.file("at-0x27.sock"), 0x27};
    testing_support::VirtualBus busWithNobody{dir.file("nobody.sock"), 0x50};
    Counts counts;
    // Every transaction counted, the looking for the display's address included.
    morvane::System system = morvane::realSystem();
    system.openDevice = [&](const std::string& device, std::uint8_t address) {
        morvane::OpenResult opened = morvane::openDevice(device, address);
        if (opened.bus) {
            opened.bus =
                std::make_unique<CountingBus>(std::move(opened.bus), counts, adapter.longest);
        }
        return opened;
    };
    morvane::Display display(
        [&](const morvane::Settings& settings) { return morvane::findDisplay(settings, system); });
    const auto on = [&](const std::string& device) {
        morvane::Settings settings;
        settings.device = device;
        settings.address = module.addressSet ? module.address : 0x38;
        settings.addressSet = module.addressSet;
        return settings;
    };
    const morvane::Settings settings = on(adapter.overTcp ? bus.tcpDevice() : socket);
    display.init(settings);
    const std::string sixteen = "0123456789abcdef";
    for (int i = 0; i < 10; ++i) {
        display.print(sixteen);  // a limit is learned with the display's own bytes
    }

    struct Operation {
        const char* name;
        std::function<void()> run;
        std::function<void()> before;  // not measured; by default, time for any owed wait to pass
        int rounds = 200;
    };
    const std::string tick = "12/16/2026     9:37:03 AM";
    const std::string nextSecond = "12/16/2026     9:37:04 AM";
    const std::string lastSecond = "12/16/2026     9:37:59 AM";
    const std::string nextMinute = "12/16/2026     9:38:00 AM";
    const auto tickWith = [&](const std::string& line) {
        return [&display, &line] {
            display.moveTo(0);
            display.print(line);
        };
    };
    const auto after = [&](const std::string& line) {
        return [&display, &line] {
            display.moveTo(0);
            display.print(line);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        };
    };
    const auto idle = [] { std::this_thread::sleep_for(std::chrono::milliseconds(5)); };
    const Operation operations[] = {
        {"LCD_Init", [&] { display.init(settings); }, {}},
        {"LCD_Cls", [&] { display.clear(); }, {}},
        {"LCD_Pos", [&] { display.moveTo(0x40); }, {}},
        {"LCD_Print 16 chars", [&] { display.print(sixteen); }, {}},
        {"LCD_Curseur", [&] { display.cursor(true); }, {}},
        {"LCD_Print right after LCD_Cls", [&] { display.print(sixteen); },
         [&] { display.clear(); }},
        {"LCD_Print 5 ms after LCD_Cls", [&] { display.print(sixteen); },
         [&] {
             display.clear();
             std::this_thread::sleep_for(std::chrono::milliseconds(5));
         }},
        {"LCD_Init, display at 0x27",
         [&] {
             morvane::Settings at0x27 = on(busAt0x27.path());
             at0x27.address = 0x38;
             at0x27.addressSet = false;
             display.init(at0x27);
         },
         {}},
        {"looking, nothing answers", [&] { display.init(on(busWithNobody.path())); }, {}},
        {"clock tick, the whole line", tickWith(tick),
         [&] {
             display.init(settings);
             std::this_thread::sleep_for(std::chrono::milliseconds(5));
         },
         20},
        {"clock tick, a second changed", tickWith(nextSecond), after(tick)},
        {"clock tick, the minute changed", tickWith(nextMinute), after(lastSecond)},
    };

    std::string title;
    bus.withReceiver([&](lcd::PacketReceiver& receiver) { title = lcd::boardText(receiver); });
    std::printf("\n%s%s%s\n", title.c_str(), adapter.name ? ", " : "",
                adapter.name ? adapter.name : "");
    std::printf("%-30s %7s %6s %10s %10s %10s %10s\n", "operation", "trans.", "bytes", "waited us",
                "wire us", "bus us", "wall us");
    long wholeTick = 0, secondTick = 0;
    for (const Operation& op : operations) {
        const std::string name = op.name;
        if (adapter.name && !adapter.overTcp && name.find("16 chars") == std::string::npos &&
            name != "LCD_Init" && name != "LCD_Cls" && name.rfind("clock tick", 0) != 0) {
            continue;
        }
        const int rounds = op.rounds;
        Counts total;
        std::chrono::nanoseconds waited{}, wall{};
        for (int round = 0; round < rounds; ++round) {
            (op.before ? op.before : idle)();
            const Counts start = counts;
            const auto waitedBefore = display.waited();
            const auto began = Clock::now();
            op.run();
            wall += Clock::now() - began;
            waited += display.waited() - waitedBefore;
            total.transactions += counts.transactions - start.transactions;
            total.bytes += counts.bytes - start.bytes;
        }
        bus.settle();
        const Counts one{total.transactions / rounds, total.bytes / rounds};
        const double waitedUs = std::chrono::duration<double, std::micro>(waited).count() / rounds;
        std::printf("%-30s %7ld %6ld %10.0f %10.0f %10.0f %10.1f\n", op.name, one.transactions,
                    one.bytes + one.transactions, waitedUs, wireMicroseconds(one),
                    waitedUs + wireMicroseconds(one),
                    std::chrono::duration<double, std::micro>(wall).count() / rounds);
        if (name == "clock tick, the whole line") {
            wholeTick = one.bytes + one.transactions;
        } else if (name == "clock tick, a second changed") {
            secondTick = one.bytes + one.transactions;
        }
    }
    if (wholeTick > 0) {
        std::printf("a tick with a second changed costs %.0f%% of the whole line's bytes\n",
                    100.0 * static_cast<double>(secondTick) / static_cast<double>(wholeTick));
    }
}

// The five operations through each USB-I2C bridge's model, the common board
// behind it: the reports each takes (out and in, a feature report's get
// counting as one each way), their bytes, the I2C side's transactions and
// bytes, and the wire time at kBusHz. On a real bridge each report costs a USB
// frame or more (1 ms, a full-speed interrupt endpoint's least interval).
void measureBridges() {
    std::printf("\nthe common board behind each USB-I2C bridge (its model)\n");
    std::printf("%-8s %-20s %8s %8s %7s %6s %10s\n", "bridge", "operation", "reports", "USB B",
                "trans.", "bytes", "wire us");
    for (const morvane::BridgeKind& kind : morvane::bridgeKinds()) {
        lcd::PacketReceiver receiver{0x38, {}, *wire::namedBoard("common")};
        const std::shared_ptr<testing_support::BridgeModel> model =
            testing_support::makeBridgeModel(kind, receiver);
        morvane::PluggedBridge plugged;
        plugged.kind = &kind;
        plugged.serial = "BENCH";
        morvane::System system;
        system.adapters = [] { return std::vector<morvane::Adapter>{}; };
        const auto nothing = [](const std::string& device, std::uint8_t address) {
            return morvane::OpenResult{
                nullptr, morvane::systemError(device, morvane::Step::open, address, ENOENT)};
        };
        system.openDevice = nothing;
        system.openDefaultSocket = nothing;
        system.bridges = [&] { return std::vector<morvane::PluggedBridge>{plugged}; };
        system.openBridge = [&](const morvane::PluggedBridge& bridge,
                                const std::vector<morvane::PluggedBridge>& all,
                                std::uint8_t address) {
            const std::string device = morvane::bridgeDevice(bridge, all);
            return morvane::HidBus::open(
                kind, std::make_unique<testing_support::ModelReports>(model),
                {device, std::string(kind.name), device, nullptr, nullptr}, address);
        };
        morvane::Display display([&](const morvane::Settings& settings) {
            return morvane::findDisplay(settings, system);
        });
        morvane::Settings settings;
        settings.defaultDevice = true;
        settings.device = "/nonexistent/lcd.sock";
        settings.address = 0x38;
        const std::string sixteen = "0123456789abcdef";
        const std::pair<const char*, std::function<void()>> operations[] = {
            {"LCD_Init", [&] { display.init(settings); }},
            {"LCD_Cls", [&] { display.clear(); }},
            {"LCD_Pos", [&] { display.moveTo(0x40); }},
            {"LCD_Print 16 chars", [&] { display.print(sixteen); }},
            {"LCD_Curseur", [&] { display.cursor(true); }},
        };
        display.init(settings);
        for (const auto& [name, run] : operations) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));  // any owed wait passed
            model->clearTraffic();
            run();
            const testing_support::BridgeTraffic t = model->traffic();
            const Counts wire{t.transactions, t.wireBytes};
            std::printf("%-8s %-20s %8ld %8ld %7ld %6ld %10.0f\n", std::string(kind.name).c_str(),
                        name, t.reportsOut + t.reportsIn, t.bytesOut + t.bytesIn, t.transactions,
                        t.wireBytes + t.transactions, wireMicroseconds(wire));
        }
    }
}

}  // namespace

// A controller with its own I2C interface at address, and a PCA9633 where given.
Module controlByteModule(lcd::ControllerKind kind, std::uint8_t address,
                         std::optional<std::uint8_t> backlightChip, bool addressSet = false) {
    return {{},
            address,
            [=](lcd::PacketReceiver& receiver) {
                receiver.setControlByteDisplay(lcd::makeControlByteDisplay(kind, address));
                if (backlightChip) {
                    receiver.setBacklightChip(std::make_unique<lcd::Pca9633>(*backlightChip));
                }
            },
            addressSet};
}

int main() {
    for (const wire::NamedBoard& named : wire::kNamedBoards) {
        // An MCP chip or a PCF8575 answers only at 0x20-0x27: MORVANE_ADDRESS names its address.
        if (named.board.expander == wire::Expander::pcf8574) {
            measure({.board = named.board});
        } else {
            measure({.board = named.board, .address = 0x20, .addressSet = true});
        }
    }
    // The PCF8575's 8-bit backpack found with no setting too: its two-byte port
    // tells it at 0x20.
    measure({.board = wire::kPcf8575Board, .address = 0x20});
    // The displays whose controller speaks I2C itself, found with no setting
    // (the US2066 with MORVANE_ADDRESS: as it powers on it reads as a graphic OLED).
    measure(controlByteModule(lcd::ControllerKind::aip31068, 0x3E, 0x62));
    measure(controlByteModule(lcd::ControllerKind::aip31068, 0x3E, 0x60));
    measure(controlByteModule(lcd::ControllerKind::st7032, 0x3E, std::nullopt));
    measure(controlByteModule(lcd::ControllerKind::us2066, 0x3C, std::nullopt, true));
    // The worst case: RW not wired on a PCF8574 board, so every wiring is tried
    // and none reads back.
    measure({.board = *wire::parseBoard("rs=P0,rw=none,e=P2,d4=P4,d5=P5,d6=P6,d7=P7,bl=P3").board});
    // The adapters a backpack is plugged into, the common board behind each.
    // The same five operations over TCP: the same bytes, each a round trip on TCP.
    measure({.board = *wire::namedBoard("common")},
            Adapter{"over TCP", morvane::Bus::kMaxTransaction, true});
    for (const Adapter adapter : {Adapter{"a plain I2C adapter", morvane::Bus::kMaxTransaction},
                                  Adapter{"a bridge of 61 bytes a write (CP2112)", 61},
                                  Adapter{"a bridge of 26 bytes a write (CH341)", 26},
                                  Adapter{"an SMBus host's I2C block writes", 33},
                                  Adapter{"an SMBus host's send byte", 1}}) {
        measure({.board = *wire::namedBoard("common")}, adapter);
    }
    measureBridges();
    std::printf(
        "\ntrans.: transactions, each one round trip on the virtual bus; bytes include each "
        "transaction's address byte (an address nobody acknowledges ends it there); bus us = "
        "waited + wire at %u kHz, the time the operation would take on a real bus; wall us: "
        "on the local virtual bus\n",
        kBusHz / 1000);
    std::printf(
        "bridges: reports and USB B count both ways (the report ID byte included), each report "
        "at least a 1 ms USB frame on a real bridge; trans. and bytes are the I2C side's, as "
        "above; no real bridge was tried, the models answer at once\n");
    return 0;
}
