// Where the virtual display's socket lives, and how both ends reach it without
// being led elsewhere: the directory is opened once, checked, and every later
// use goes through that opened directory, never through its name again.
#pragma once

#include <sys/un.h>

#include <string>

#include "wire/unique_fd.h"

namespace wire {

// $XDG_RUNTIME_DIR/morvane-lcd.sock, or /tmp/morvane-UID/lcd.sock without it.
std::string defaultSocketPath();

// The directory part of a path ("." for a bare name), and the last part.
std::string directoryOf(const std::string& path);
std::string baseNameOf(const std::string& path);

class PrivateDirectory {
public:
    // Opens dir (made first, mode 0700, when create is set and it is missing) and
    // checks that only this user can enter it: a real directory, not a link, owned
    // by the user, with no rights for group or others.
    static PrivateDirectory open(const std::string& dir, bool create);

    // Empty when the directory is open and private; otherwise why it is not used.
    const std::string& problem() const { return problem_; }
    // The directory is not there at all (no display has made it yet).
    bool missing() const { return missing_; }
    int fd() const { return fd_.get(); }
    // A path to name inside this very directory, whatever is renamed over its name.
    // It goes through /proc/thread-self/fd, which must be mounted (procFdUsable):
    // /proc/self/fd is closed once main has left through pthread_exit.
    std::string pathOf(const std::string& name) const;

private:
    UniqueFd fd_;
    std::string problem_;
    bool missing_ = false;
};

// Whether /proc/thread-self/fd is there, as pathOf needs.
bool procFdUsable();

// The socket address for path; empty on success, else why path cannot name one.
// An empty path would name an abstract socket, which every local user can reach.
std::string socketAddress(const std::string& path, sockaddr_un& address);

}  // namespace wire
