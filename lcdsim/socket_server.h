// Serves the virtual bus in the event loop: accepts clients, as masters share a
// bus, hands each packet on in the order it arrives, and sends back its answer:
// at once, or, given a bus clock, when the transaction would end on a wire.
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

private:
    struct Client {
        wire::UniqueFd fd;
        std::unique_ptr<QSocketNotifier> notifier;
    };

    void acceptClients();
    bool refuseOneClient();  // false: accepting paused
    void refuse(wire::UniqueFd fd);
    void readFrom(int fd);
    void answer(int fd, const std::vector<std::uint8_t>& answer);
    void removeClient(int fd);

    wire::UniqueFd listener_;
    QSocketNotifier listenerNotifier_;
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
