// What programs driving one display take turns on (morvane/buses/exclusion.h):
// a lock file's descriptor on Linux, a named mutex on Windows.
#pragma once

namespace morvane {

#ifdef _WIN32
using LockHandle = void*;  // a HANDLE
inline constexpr LockHandle kNoLock = nullptr;
#else
using LockHandle = int;
inline constexpr LockHandle kNoLock = -1;
#endif

}  // namespace morvane
