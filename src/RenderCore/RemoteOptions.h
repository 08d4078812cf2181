#pragma once
// Where a remote render client looks for nodes and how long it waits for
// each step. The defaults are those of a studio network; tests point the
// discovery at the loopback address and shorten every time limit.

#include <chrono>
#include <cstdint>
#include <string>

namespace orvane {

struct RemoteOptions {
    using Milliseconds = std::chrono::milliseconds;

    // The node list file; empty means "render_nodes.txt" in the folder of
    // the core library.
    std::string nodeListPath;
    // Where the discovery request goes: the IPv4 limited broadcast address
    // and port 8080. With a unicast address here only that host's answers
    // count.
    std::string discoveryAddress = "255.255.255.255";
    uint16_t discoveryPort = 8080;
    // The TCP port of nodes found by discovery, and of node list entries
    // that name none.
    uint16_t nodePort = 8080;
    // Any routable address: the local address used for outgoing traffic is
    // the one the system would use to reach it (nothing is sent to it).
    std::string routeProbeAddress = "8.8.8.8";

    Milliseconds discoveryWindow{10000};        // no new discovery pass starts after this
    Milliseconds discoveryReceiveTimeout{500};  // a pass ends after this long without an answer
    Milliseconds discoveryPause{500};           // between passes without any answer
    Milliseconds nodeListPause{3000};           // between node-list passes, and between reconnection attempts
    int nodeListPasses = 3;                     // passes over the node list before giving up
    int reconnectAttempts = 3;                  // discovery rounds a FullyRebuild makes without a node

    Milliseconds connectTimeout{5000};  // TCP connect to one address
    Milliseconds claimTimeout{5000};    // the answer to a claim
    Milliseconds ioTimeout{30000};      // a send or receive making no progress; a reply to a payload
    Milliseconds renderTimeout{3600000}; // the reply that the node has rendered a frame
    // After reply bytes holding a keyword: how long to wait for more bytes of
    // the same reply; without a keyword (yet): how long a quiet connection
    // means the reply is complete.
    Milliseconds replySettle{5};
    Milliseconds replyQuiet{200};
    Milliseconds heartbeatPeriod{5000};
};

} // namespace orvane
