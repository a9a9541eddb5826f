#include <windows.h>

#include <cstdio>

#include "morvane/buses/tcp_locks.h"

namespace morvane {

namespace {

// Local\: the session's programs. A name may hold any character but the
// backslash, which a numeric address has none of.
std::string mutexName(const std::string& host, std::uint16_t port, std::uint8_t address) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02x", address);
    return "Local\\morvane-tcp-" + host + "-" + std::to_string(port) + "-" + hex;
}

}  // namespace

TcpLocks::TcpLocks(std::string host, std::uint16_t port) : host_(std::move(host)), port_(port) {}

TcpLocks::~TcpLocks() {
    for (const auto& [address, mutex] : mutexes_) {
        ::CloseHandle(mutex);
    }
}

// A program stopped while it holds one keeps the others waiting kExclusionLimit
// at most (morvane/buses/exclusion.h); one that ended has given it up.
LockHandle TcpLocks::forAddress(std::uint8_t address) {
    if (const auto open = mutexes_.find(address); open != mutexes_.end()) {
        return open->second;
    }
    const std::string name = mutexName(host_, port_, address);
    HANDLE mutex = ::CreateMutexA(nullptr, FALSE, name.c_str());
    if (!mutex) {
        return kNoLock;  // driven without exclusion
    }
    mutexes_[address] = mutex;
    return mutex;
}

}  // namespace morvane
