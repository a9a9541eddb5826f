// A local virtual bus for tests and benchmarks: listens where the library
// connects and serves every packet (one I2C transaction each) through the virtual
// display's own receiving end, recording each one.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "lcdsim/core/packet_receiver.h"
#include "wire/stream_framing.h"

namespace testing_support {

struct Packet {
    std::uint8_t address = 0;
    bool read = false;
    std::vector<std::uint8_t> bytes;  // a write's bytes
    std::size_t count = 0;            // how many bytes a read asked for
    int client = 0;                   // the connection it came on: 1 for the first, and so on
    std::chrono::steady_clock::time_point received;
};

class VirtualBus {
public:
    // overTcp: served on a TCP port of 127.0.0.1 too, the packets framed
    // (wire/stream_framing.h), as lcdsim --listen serves them.
    explicit VirtualBus(std::string socketPath, std::uint8_t address = 0x38, wire::Board board = {},
                        bool overTcp = false);
    ~VirtualBus();
    VirtualBus(const VirtualBus&) = delete;
    VirtualBus& operator=(const VirtualBus&) = delete;

    const std::string& path() const { return path_; }
    // tcp:127.0.0.1:PORT, when served over TCP.
    const std::string& tcpDevice() const { return tcpDevice_; }

    // Returns once every packet sent before the call has been taken in.
    void settle();
    // Hangs up on every client, as a display that goes away does.
    void closeClients();

    std::vector<Packet> packets();
    void clearPackets();
    // Runs f on the model, with the bus held still.
    void withModule(const std::function<void(lcd::Module&)>& f);
    // Runs f on the whole bus's receiving end (to put other devices on it), held still.
    void withReceiver(const std::function<void(lcd::PacketReceiver&)>& f);

private:
    void serve(std::stop_token stop);
    void receiveFrom(int fd, bool& closed);
    // One packet: recorded, answered (framed, for a TCP client).
    void take(int fd, std::span<const std::uint8_t> packet, bool framed);

    std::string path_;
    int listener_ = -1;
    int tcpListener_ = -1;
    std::string tcpDevice_;
    std::map<int, wire::framing::StreamReader> streams_;  // the TCP clients' packets
    int wakeup_[2] = {-1, -1};
    std::vector<int> clients_;
    std::map<int, int> serials_;  // each client's connection number
    int connections_ = 0;
    std::mutex mutex_;
    std::condition_variable settled_;
    std::uint64_t settleRequests_ = 0;
    std::uint64_t settleDone_ = 0;
    bool hangUp_ = false;
    std::vector<Packet> packets_;
    lcd::PacketReceiver receiver_;
    std::jthread thread_;
};

}  // namespace testing_support
