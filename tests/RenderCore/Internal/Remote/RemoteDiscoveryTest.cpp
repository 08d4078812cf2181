#include "RenderCore/Internal/Remote/RemoteDiscovery.h"

#include "RenderCore/Support/RemoteFakeNode.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

using namespace std::chrono_literals;

// Discovery aimed at one loopback port, with short waits: nothing is ever
// sent to a broadcast address from a test.
RemoteOptions LoopbackDiscovery(uint16_t responderPort) {
    RemoteOptions options;
    options.discoveryAddress = "127.0.0.1";
    options.discoveryPort = responderPort;
    options.routeProbeAddress = "127.0.0.1";
    options.nodePort = 9123;
    options.discoveryWindow = 300ms;
    options.discoveryReceiveTimeout = 100ms;
    options.discoveryPause = 50ms;
    return options;
}

TEST(RemoteDiscovery, LocalAddressTowardLoopbackIsLoopback) {
    RemoteOptions options;
    options.routeProbeAddress = "127.0.0.1";
    EXPECT_EQ(get_local_ip(options), "127.0.0.1");
    options.routeProbeAddress = "not an address";
    EXPECT_EQ(get_local_ip(options), "127.0.0.1"); // the documented fallback
}

TEST(RemoteDiscovery, AnyAnswerMakesTheSenderANode) {
    struct Case {
        std::string answer;
        int times;
    } cases[] = {{"I am a node", 1}, {"", 1}, {"twice", 2}};
    for (const Case &c : cases) {
        test::FakeDiscoveryResponder responder{c.answer, c.times};
        test::RemoteLogCapture log;
        const auto nodes = get_all_ip(LoopbackDiscovery(responder.port));
        responder.Join();
        EXPECT_EQ(nodes, (std::vector<net::Endpoint>{{"127.0.0.1", 9123}})) << c.answer;
        ASSERT_EQ(responder.requests.size(), 1u);
        EXPECT_EQ(responder.requests[0], "ORVANE_DISCOVER:127.0.0.1");
        EXPECT_EQ(log.Count("found node: 127.0.0.1 (it answered from 127.0.0.1:" + std::to_string(responder.port) +
                            ")\n"),
                  1u)
            << log.Text();
    }
}

TEST(RemoteDiscovery, NoAnswerEndsWithTheWindow) {
    // A bound port that never answers (so not even an ICMP error comes back).
    std::string error;
    const net::UdpSocket silent = net::UdpSocket::Bind("127.0.0.1", 0, error);
    ASSERT_TRUE(silent.valid()) << error;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(get_all_ip(LoopbackDiscovery(silent.LocalPort())).empty());
    // Bounded by the window plus one receive time-out and pause.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

TEST(RemoteDiscovery, RefusedConnectionGivesAnInvalidSocket) {
    // A TCP port that is bound but not listening refuses connections.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length), 0);
    test::RemoteLogCapture log;
    RemoteOptions options;
    options.connectTimeout = 200ms;
    EXPECT_FALSE(try_connect({"127.0.0.1", ntohs(address.sin_port)}, options).valid());
    EXPECT_TRUE(log.Has("error: [remote] connect exception: ")) << log.Text();
    ::close(fd);
}

} // namespace
} // namespace orvane
