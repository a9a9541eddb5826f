// Tells which connections their peers have closed, through one descriptor the
// event loop waits on. On a paced bus a client's socket is not read while its
// transaction is on the wire; one that goes meanwhile must still be seen to go.
#pragma once

#include <vector>

#include "wire/unique_fd.h"

namespace lcd {

class HangUps {
public:
    HangUps();

    // Readable while a watched connection's peer has gone.
    int fd() const { return epoll_.get(); }

    void watch(int connection);
    void forget(int connection);

    // The watched connections whose peers have gone; each is forgotten.
    std::vector<int> gone();

private:
    wire::UniqueFd epoll_;
};

}  // namespace lcd
