// Serves the virtual bus in the event loop: accepts clients, as masters share a
// bus, hands each packet on in the order it arrives, and sends back its answer:
// at once, or, given a bus clock, when the transaction would end on a wire.
// Clients come through the Unix socket, and through TCP when it is listened on:
// the same packets there, each framed by its length (wire/stream_framing.h).
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "answer_pacer.h"
#include "lcdsim/core/hang_ups.h"
#include "wire/stream_framing.h"
#include "wire/unique_fd.h"

class SocketServer : public QObject {
public:
    // Takes one request packet, gives its answer.
    using PacketHandler = std::function<std::vector<std::uint8_t>(std::span<const std::uint8_t>)>;

    // A display has few writers; more than this are refused at once, each told so
    // (wire/framing.h).
    static constexpr std::size_t kMaxClients = 64;

    // listener: a listening, non-blocking socket, which the server then owns.
    // After each turn of reading, onTurn runs once. busHz: the clock of the wire
    // whose speed the answers keep; 0 for answers at once.
    SocketServer(int listener, PacketHandler onPacket, std::function<void()> onTurn,
                 std::uint32_t busHz = 0);

    // Whether a TCP client, just accepted on its descriptor, may stay.
    using Admission = std::function<bool(int)>;
    // Serves TCP clients too, from this listening, non-blocking socket, which the
    // server then owns; those admit refuses are closed at once.
    void serveTcp(int listener, Admission admit);

private:
    struct Client {
        wire::UniqueFd fd;
        std::unique_ptr<QSocketNotifier> notifier;
        std::optional<wire::framing::StreamReader> stream;  // a TCP client's packets
    };
    struct Listener {
        wire::UniqueFd fd;
        std::unique_ptr<QSocketNotifier> notifier;
        bool stream = false;
        Admission admit;
    };

    void acceptClients(Listener& listener);
    bool refuseOneClient(Listener& listener);  // false: accepting paused
    void refuse(wire::UniqueFd fd, bool stream);
    void readFrom(int fd);
    void readStream(int fd);
    // One request's answer, at once or, on a paced bus, when due.
    void handle(int fd, std::span<const std::uint8_t> request);
    void answer(int fd, const std::vector<std::uint8_t>& answer);
    void removeClient(int fd);

    std::vector<std::unique_ptr<Listener>> listeners_;
    wire::UniqueFd spare_;  // a descriptor held back, to refuse a client with at the limit
    PacketHandler onPacket_;
    std::function<void()> onTurn_;
    std::map<int, Client> clients_;
    std::vector<std::uint8_t> buffer_;
    // Refused clients, kept a moment so that they read their refusal; by a serial number.
    std::map<std::uint64_t, Client> refused_;
    std::uint64_t refusals_ = 0;
    lcd::HangUps hangUps_;  // clients whose transaction is on the wire
    QSocketNotifier hangUpNotifier_;
    std::optional<AnswerPacer> pacer_;
};
