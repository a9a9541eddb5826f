#include "wire/tcp_endpoint.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct EndpointCase {
    const char* text;
    const char* host;  // null: refused
    unsigned port;
    const char* problem;
};

// tcp:PORT is loopback: another address only when it is named.
const EndpointCase kEndpoints[] = {
    {"tcp:7840", "127.0.0.1", 7840, ""},
    {"tcp:127.0.0.1:7840", "127.0.0.1", 7840, ""},
    {"tcp:192.168.1.20:1", "192.168.1.20", 1, ""},
    {"tcp:localhost:65535", "localhost", 65535, ""},
    {"tcp:[::1]:7840", "::1", 7840, ""},
    {"tcp:0", nullptr, 0, "tcp:0: the port is not a number from 1 to 65535"},
    {"tcp:65536", nullptr, 0, "tcp:65536: the port is not a number from 1 to 65535"},
    {"tcp:host:", nullptr, 0, "tcp:host:: the port is not a number from 1 to 65535"},
    {"tcp:", nullptr, 0, "tcp:: the port is not a number from 1 to 65535"},
    {"tcp::7840", nullptr, 0, "tcp::7840: not tcp:HOST:PORT nor tcp:PORT"},
    {"tcp:::1:7840", nullptr, 0, "tcp:::1:7840: not tcp:HOST:PORT nor tcp:PORT"},
    {"tcp:[]:7840", nullptr, 0, "tcp:[]:7840: an IPv6 address is written [ADDRESS]:PORT"},
    {"tcp:[::1]7840", nullptr, 0, "tcp:[::1]7840: an IPv6 address is written [ADDRESS]:PORT"},
    {"tcp:+80", nullptr, 0, "tcp:+80: the port is not a number from 1 to 65535"},
    {"/dev/i2c-1", nullptr, 0, "/dev/i2c-1: not tcp:HOST:PORT nor tcp:PORT"},
};

TEST(TcpEndpoint, ParsesWhatPeopleWriteAndSaysWhatIsWrong) {
    for (const EndpointCase& c : kEndpoints) {
        const wire::ParsedEndpoint parsed = wire::parseTcpEndpoint(c.text);
        if (!c.host) {
            EXPECT_FALSE(parsed.endpoint) << c.text;
            EXPECT_EQ(parsed.problem, c.problem) << c.text;
            continue;
        }
        ASSERT_TRUE(parsed.endpoint) << c.text << ": " << parsed.problem;
        EXPECT_EQ(parsed.endpoint->host, c.host) << c.text;
        EXPECT_EQ(parsed.endpoint->port, c.port) << c.text;
    }
}

TEST(TcpEndpoint, IsWrittenBackAsItIsParsed) {
    for (const char* text : {"tcp:127.0.0.1:7840", "tcp:[::1]:80", "tcp:example.org:9"}) {
        EXPECT_EQ(wire::parseTcpEndpoint(text).endpoint->text(), text);
    }
    EXPECT_EQ(wire::parseTcpEndpoint("tcp:7840").endpoint->text(), "tcp:127.0.0.1:7840");
    EXPECT_EQ(wire::defaultTcpEndpoint().text(), "tcp:127.0.0.1:7840");
}

TEST(TcpEndpoint, TellsLoopbackFromOtherAddresses) {
    for (const char* host : {"127.0.0.1", "127.1.2.3", "::1", "::ffff:127.0.0.1"}) {
        EXPECT_TRUE(wire::isLoopbackAddress(host)) << host;
    }
    for (const char* host : {"0.0.0.0", "192.168.1.2", "::", "::ffff:10.0.0.1", "1127.0.0.1"}) {
        EXPECT_FALSE(wire::isLoopbackAddress(host)) << host;
    }
}

}  // namespace
