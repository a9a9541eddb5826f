// Serves the virtual bus in the event loop: accepts any number of clients, as
// masters share a bus, and hands each packet on in the order it arrives.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <vector>

#include "unique_fd.h"

class SocketServer : public QObject {
public:
    using PacketHandler = std::function<void(std::span<const std::uint8_t>)>;

    // listener: a listening, non-blocking socket, which the server then owns.
    // After each turn of reading, onTurn runs once.
    SocketServer(int listener, PacketHandler onPacket, std::function<void()> onTurn);

private:
    struct Client {
        morvane::UniqueFd fd;
        std::unique_ptr<QSocketNotifier> notifier;
    };

    void acceptClients();
    void readFrom(int fd);

    morvane::UniqueFd listener_;
    QSocketNotifier listenerNotifier_;
    PacketHandler onPacket_;
    std::function<void()> onTurn_;
    std::map<int, Client> clients_;
    std::vector<std::uint8_t> buffer_;
};
