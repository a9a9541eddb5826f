#include "morvane/messages/system_reason.h"

#include <cerrno>
#include <cstring>

namespace morvane::messages {

namespace {

struct Reason {
    int error;
    const char* words;
};

// The codes a TCP connection gives, as glibc words them.
constexpr Reason kNetworkReasons[] = {
    {ECONNREFUSED, "Connection refused"},
    {ECONNRESET, "Connection reset by peer"},
    {ENOTCONN, "Transport endpoint is not connected"},
    {ETIMEDOUT, "Connection timed out"},
    {EHOSTUNREACH, "No route to host"},
    {ENETUNREACH, "Network is unreachable"},
    {ENETDOWN, "Network is down"},
    {EADDRNOTAVAIL, "Cannot assign requested address"},
    {EAFNOSUPPORT, "Address family not supported by protocol"},
    {ENOBUFS, "No buffer space available"},
    {EPROTO, "Protocol error"},
    {ENOTSUP, "Operation not supported"},
};

}  // namespace

std::string systemReason(int error) {
    for (const Reason& reason : kNetworkReasons) {
        if (reason.error == error) {
            return reason.words;
        }
    }
    return std::strerror(error);
}

}  // namespace morvane::messages
