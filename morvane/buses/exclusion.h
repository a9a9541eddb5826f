// Programs that drive one display take turns: each operation's transactions,
// and an idle check's or a heal's, go as a unit under an exclusive flock(2) on
// a lock file that names the display whichever path reached it. For an i2c-dev
// adapter the file is in kLockDirectory, named by the adapter's device number
// (see adapterLockName) and the address; for the virtual display's socket it
// lies beside the socket.
// A program stopped in the middle of a unit holds the others back for
// kExclusionLimit at most: the one waiting then goes on without the lock.
// Each unit raises a count the lock file holds, so that a program can tell
// whether any other (a fork's child too) held the display since its own last unit.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "morvane/buses/lock_handle.h"
#include "wire/unique_fd.h"

namespace morvane {

// As long as the other end of the virtual display's socket may keep silent.
inline constexpr std::chrono::milliseconds kExclusionLimit{2000};
// Shared by every user, as the serial ports' lock files are.
inline constexpr const char* kLockDirectory = "/run/lock";

// What names the adapter open on fd whatever path opened it: its device number;
// where the descriptor is no device but the file a test bed stands in with
// (umockdev's), that file. Empty when neither.
std::optional<std::string> adapterLockName(int fd);
// The lock file for the display at address on the adapter so named.
std::string adapterLockPath(const std::string& adapter, std::uint8_t address);
// The lock file for a socket: beside the socket a symbolic link leads to, if it is one.
std::string socketLockPath(const std::string& socket);

// Opens a lock file, creating it readable by all where there is none; an
// empty descriptor where that cannot be done, or where what stands there is
// no regular file of one name: the display is then driven without exclusion.
wire::UniqueFd openLockFile(const std::string& path);

// The lock held for one unit, released when it ends.
class Exclusive {
public:
    // lockFile kNoLock: nothing to exclude.
    Exclusive(LockHandle lockFile, std::chrono::milliseconds limit = kExclusionLimit);
    ~Exclusive();
    Exclusive(const Exclusive&) = delete;
    Exclusive& operator=(const Exclusive&) = delete;

    // Another program held the lock for the whole limit: this unit goes on without it.
    bool waitedOut() const { return waitedOut_; }
    // Another program held the lock when this unit began.
    bool contended() const { return contended_; }
    // The lock file's count as this unit raised it; empty where it could not
    // be read and raised under the lock (no lock file, no locks, the lock
    // waited out, a file this program may not write).
    std::optional<std::uint64_t> count() const { return count_; }
    // In a fork's child: this process's copy of the lock is closed, the lock left as it is.
    // On Windows, a mutex held by a thread the system has ended is given up by
    // the system: it is forgotten there too.
    void forget() { held_ = decltype(held_){}; }

private:
#ifdef _WIN32
    LockHandle held_ = kNoLock;  // the mutex, while held
#else
    // A duplicate of the lock file's descriptor, while held: the unit's own,
    // so that the bus may close its copy in the meantime.
    wire::UniqueFd held_;
#endif
    bool waitedOut_ = false;
    bool contended_ = false;
    std::optional<std::uint64_t> count_;
};

}  // namespace morvane
