// What programs reaching one display over TCP take turns on. On Linux: the lock
// file of the lcdsim reached, which its socket's clients lock too (the link lcdsim
// leaves to it, wire::tcpLockLinkName), or, where no link names it, a lock file
// of that name of its own, among this user's TCP clients. On Windows: a named
// mutex for the display's host, port and address.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "morvane/buses/lock_handle.h"

#ifndef _WIN32
#include "wire/unique_fd.h"
#endif

namespace morvane {

class TcpLocks {
public:
    // The numeric address and port connected to.
    TcpLocks(std::string host, std::uint16_t port);
    ~TcpLocks();
    TcpLocks(const TcpLocks&) = delete;
    TcpLocks& operator=(const TcpLocks&) = delete;

    LockHandle forAddress(std::uint8_t address);

private:
    std::string host_;
    std::uint16_t port_;
#ifdef _WIN32
    std::map<std::uint8_t, LockHandle> mutexes_;  // opened when first asked
#else
    wire::UniqueFd lockFile_;  // one for the whole display, as on its socket
#endif
};

}  // namespace morvane
