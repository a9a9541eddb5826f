// The listening end of the virtual bus: a SOCK_SEQPACKET Unix socket in a
// directory only its user can enter. A stale socket of this user's, that nothing
// listens on any more, is replaced; anything else already there is left alone.
#pragma once

#include <sys/types.h>

#include <string>

#include "wire/socket_path.h"

namespace lcd {

struct Listening {
    int fd = -1;             // non-blocking, close-on-exec; -1 on failure
    bool peerAlive = false;  // another display holds the path
    std::string error;
    wire::PrivateDirectory directory;  // where the socket is, held open
    std::string name;                  // the socket's name in it
    ino_t inode = 0;                   // the socket file this display made
};

Listening listenOn(const std::string& path);

// Removes the socket listenOn made, unless something else has taken its name since.
void removeSocket(const Listening& listening);

}  // namespace lcd
