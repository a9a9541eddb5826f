// The listening end of the virtual bus: a SOCK_SEQPACKET Unix socket in a
// directory only its user can enter. A stale socket that no live display answers
// is replaced; a live one is left alone.
#pragma once

#include <string>

namespace lcd {

struct Listening {
    int fd = -1;             // non-blocking, close-on-exec; -1 on failure
    bool peerAlive = false;  // another display already answers on the path
    std::string error;
};

Listening listenOn(const std::string& path);

}  // namespace lcd
