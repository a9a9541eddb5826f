// Programs on one display take turns on a named mutex (morvane/buses/tcp_locks.h).
// A mutex whose holder ended is given up by the system: the next one takes it.
#include <windows.h>

#include "morvane/buses/exclusion.h"

namespace morvane {

Exclusive::Exclusive(LockHandle mutex, std::chrono::milliseconds limit) {
    if (mutex == kNoLock) {
        return;
    }
    DWORD got = ::WaitForSingleObject(mutex, 0);
    if (got == WAIT_TIMEOUT) {
        contended_ = true;
        got = ::WaitForSingleObject(mutex, static_cast<DWORD>(limit.count()));
    }
    if (got == WAIT_OBJECT_0 || got == WAIT_ABANDONED) {
        held_ = mutex;
    } else if (got == WAIT_TIMEOUT) {
        waitedOut_ = true;
    }
}

Exclusive::~Exclusive() {
    if (held_ != kNoLock) {
        ::ReleaseMutex(held_);
    }
}

}  // namespace morvane
