// The link a display listening on TCP leaves to its socket's lock file, so that
// the programs reaching it over TCP and those on its socket take turns on one
// lock (wire::tcpLockLinkName). Made in the user's private directory of the
// default socket, removed with the display.
#pragma once

#include <cstdint>
#include <string>

#include "wire/socket_path.h"

namespace lcd {

class LockLink {
public:
    // socket: the display's socket; numericHost and port: where it listens on TCP.
    // Without a private directory to put it in, there is none.
    LockLink(const std::string& socket, const std::string& numericHost, std::uint16_t port);
    ~LockLink();
    LockLink(const LockLink&) = delete;
    LockLink& operator=(const LockLink&) = delete;

    // Empty when the link was made; otherwise why not.
    const std::string& problem() const { return problem_; }

private:
    wire::PrivateDirectory directory_;
    std::string name_;
    std::string target_;
    std::string problem_;
};

}  // namespace lcd
