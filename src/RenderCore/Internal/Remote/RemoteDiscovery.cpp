#include "RenderCore/Internal/Remote/RemoteDiscovery.h"

#include "RenderCore/Internal/Remote/RemoteLog.h"

#include <chrono>
#include <map>
#include <thread>

namespace orvane {

namespace {

constexpr size_t kDiscoveryReplyBuffer = 1024; // at most 1023 bytes are read
constexpr const char *kLimitedBroadcast = "255.255.255.255";

} // namespace

std::string get_local_ip(const RemoteOptions &options) {
    const std::string address = net::LocalAddressToward(options.routeProbeAddress, 53);
    return address.empty() ? std::string{"127.0.0.1"} : address;
}

std::vector<net::Endpoint> get_all_ip(const RemoteOptions &options, std::vector<std::string> *answeredFrom) {
    using Clock = std::chrono::steady_clock;
    std::string error;
    const bool broadcast = options.discoveryAddress == kLimitedBroadcast;
    net::UdpSocket socket = net::UdpSocket::Open(broadcast, error);
    if (!socket.valid()) {
        remote::remote_log_error(error);
        return {};
    }
    const std::string message = "ORVANE_DISCOVER:" + get_local_ip(options);
    const auto start = Clock::now();
    // A host that keeps answering cannot hold a pass open beyond the window.
    const auto hardEnd = start + options.discoveryWindow + options.discoveryReceiveTimeout;
    std::map<std::string, std::string> found; // address -> where its first answer came from
    for (;;) {
        if (Clock::now() - start >= options.discoveryWindow) break;
        // A failed send is only a pass without answers.
        socket.SendTo(options.discoveryAddress, options.discoveryPort, message.data(), message.size(), error);
        while (Clock::now() < hardEnd) {
            char buffer[kDiscoveryReplyBuffer];
            size_t got = 0;
            std::string from;
            uint16_t fromPort = 0;
            const net::IoStatus status = socket.ReceiveFrom(buffer, sizeof buffer - 1, got, from, fromPort,
                                                            options.discoveryReceiveTimeout, error);
            if (status == net::IoStatus::TimedOut) break;
            if (status != net::IoStatus::Ok) {
                remote::remote_log_error("recvfrom error: " + error);
                break;
            }
            // Asked one host, only that host may answer.
            if (!broadcast && from != options.discoveryAddress) continue;
            const std::string origin = from + ":" + std::to_string(fromPort);
            if (found.emplace(from, origin).second)
                remote::remote_log("found node: " + from + " (it answered from " + origin + ")");
        }
        if (!found.empty()) break;
        std::this_thread::sleep_for(options.discoveryPause);
    }
    std::vector<net::Endpoint> endpoints;
    if (answeredFrom) answeredFrom->clear();
    for (const auto &[address, origin] : found) {
        endpoints.push_back({address, options.nodePort});
        if (answeredFrom) answeredFrom->push_back(origin);
    }
    return endpoints;
}

net::TcpSocket try_connect(const net::Endpoint &node, const RemoteOptions &options) {
    std::string error;
    net::TcpSocket socket = net::TcpSocket::Connect(node.host, node.port, options.connectTimeout, error);
    if (!socket.valid()) remote::remote_log_error("connect exception: " + error);
    return socket;
}

} // namespace orvane
