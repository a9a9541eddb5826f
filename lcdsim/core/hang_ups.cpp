#include "lcdsim/core/hang_ups.h"

#include <sys/epoll.h>

#include <array>

namespace lcd {

HangUps::HangUps() : epoll_(::epoll_create1(EPOLL_CLOEXEC)) {}

void HangUps::watch(int connection) {
    // No events asked for but those always told, EPOLLHUP among them: the peer
    // closed and reads no answer any more. What it sends waits in its socket for
    // its turn, and one that only shut its sending side still waits for its answer.
    epoll_event event{};
    event.events = 0;
    event.data.fd = connection;
    ::epoll_ctl(epoll_.get(), EPOLL_CTL_ADD, connection, &event);
}

void HangUps::forget(int connection) {
    ::epoll_ctl(epoll_.get(), EPOLL_CTL_DEL, connection, nullptr);
}

std::vector<int> HangUps::gone() {
    std::vector<int> connections;
    std::array<epoll_event, 64> events;
    int ready;
    while ((ready = ::epoll_wait(epoll_.get(), events.data(), events.size(), 0)) > 0) {
        for (int i = 0; i < ready; ++i) {
            connections.push_back(events[i].data.fd);
            forget(events[i].data.fd);
        }
    }
    return connections;
}

}  // namespace lcd
