#pragma once
// A fake render node for tests of the remote client, on the loopback address
// only: a TCP listener on 127.0.0.1 (any free port) whose accepted
// connection is driven by a script on a thread of its own, and a UDP
// responder for discovery. Every wait of the node has a time limit, so a
// client that misbehaves makes the script fail instead of hanging the test;
// Join() returns what went wrong ("" when the script ran to its end).

#include "Internal/Support/LogCapture.h"
#include "RenderCore/Internal/Remote/RemoteFrame.h"
#include "RenderCore/Internal/Remote/RemoteLog.h"
#include "RenderCore/Internal/Remote/RemoteSocket.h"
#include "Scene/Files/Zip.h"

#include <spdlog/sinks/base_sink.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace orvane::test {

using namespace std::chrono_literals;

inline constexpr auto kNodeWait = std::chrono::milliseconds{3000};

struct NodeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The node's side of one connection, with its own read buffer.
class NodeLink {
public:
    explicit NodeLink(net::TcpSocket socket) : socket{std::move(socket)} {}

    // Waits until `n` bytes are buffered.
    void Need(size_t n, std::chrono::milliseconds wait = kNodeWait) {
        const auto deadline = std::chrono::steady_clock::now() + wait;
        while (pending.size() < n) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) throw NodeError("node: timed out waiting for " + std::to_string(n) + " bytes");
            if (Fill(left) == net::IoStatus::Closed) throw NodeError("node: the client closed the connection");
        }
    }
    std::string Take(size_t n) {
        Need(n);
        std::string text(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(n));
        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(n));
        return text;
    }
    // Everything that arrives until the connection has been quiet for `quiet`.
    std::string TakeUntilQuiet(std::chrono::milliseconds quiet = 60ms) {
        while (Fill(quiet) == net::IoStatus::Ok) {}
        return Take(pending.size());
    }
    // True when nothing at all arrives within `wait` (a close counts as
    // nothing arriving).
    bool Silent(std::chrono::milliseconds wait) {
        if (!pending.empty()) return false;
        const net::IoStatus status = Fill(wait);
        return status != net::IoStatus::Ok;
    }
    // True when the client closes the connection within `wait` without
    // sending anything more.
    bool ClosedByClient(std::chrono::milliseconds wait = kNodeWait) {
        const auto deadline = std::chrono::steady_clock::now() + wait;
        while (std::chrono::steady_clock::now() < deadline) {
            const net::IoStatus status = Fill(10ms);
            if (status == net::IoStatus::Closed || status == net::IoStatus::Failed) return true;
            if (status == net::IoStatus::Ok) return false;
        }
        return false;
    }

    // The claim: "CLAIM:" and the id, read until the client pauses.
    std::string ReadClaim() {
        Need(6);
        const std::string text = TakeUntilQuiet(15ms);
        if (text.rfind("CLAIM:", 0) != 0) throw NodeError("node: expected a claim, got '" + text + "'");
        return text.substr(6);
    }
    // Drops heartbeats "HB:<id>" in front of the next unit, as a node does:
    // by the whole heartbeat text (a frame's first byte may well be 'H').
    int StripHeartbeats(const std::string &id, std::chrono::milliseconds wait = 0ms) {
        const std::string heartbeat = "HB:" + id;
        int count = 0;
        for (;;) {
            if (pending.empty() && Fill(wait) != net::IoStatus::Ok) return count;
            try {
                Need(heartbeat.size(), wait + 50ms);
            } catch (const NodeError &) {
                return count; // a shorter unit: no heartbeat
            }
            if (std::string(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(heartbeat.size())) !=
                heartbeat)
                return count;
            Take(heartbeat.size());
            ++count;
        }
    }

    struct Frame {
        std::array<uint8_t, 16> header{};
        uint64_t rawSize = 0;
        uint64_t compressedSize = 0;
        std::vector<uint8_t> body;    // the zstd frame as sent
        std::vector<uint8_t> payload; // decompressed
    };
    Frame ReadFrame() {
        Frame frame;
        const std::string header = Take(16);
        std::memcpy(frame.header.data(), header.data(), 16);
        remote::DecodeFrameHeader(frame.header.data(), frame.rawSize, frame.compressedSize);
        if (frame.compressedSize > (uint64_t{1} << 30)) throw NodeError("node: absurd compressed size");
        const std::string body = Take(static_cast<size_t>(frame.compressedSize));
        frame.body.assign(body.begin(), body.end());
        std::string error;
        if (!remote::DecodeFrameBody(frame.body.data(), frame.body.size(), frame.rawSize, frame.payload, error))
            throw NodeError("node: bad frame: " + error);
        return frame;
    }

    void Send(const std::string &bytes) {
        std::string error;
        if (socket.SendAll(bytes.data(), bytes.size(), kNodeWait, error) != net::IoStatus::Ok)
            throw NodeError("node: send failed: " + error);
    }
    void Send(const std::vector<uint8_t> &bytes) { Send(std::string(bytes.begin(), bytes.end())); }
    static std::string Header(uint64_t raw, uint64_t compressed) {
        const auto h = remote::EncodeFrameHeader(raw, compressed);
        return std::string(h.begin(), h.end());
    }
    static std::string FrameBytes(const std::vector<uint8_t> &payload) {
        const auto frame = remote::EncodeFrame(payload);
        return std::string(frame.begin(), frame.end());
    }
    void SendFrame(const std::vector<uint8_t> &payload) { Send(FrameBytes(payload)); }
    void ExpectAck() {
        const std::string ack = Take(remote::kAcknowledgement.size());
        if (ack != remote::kAcknowledgement) throw NodeError("node: expected the acknowledgement, got '" + ack + "'");
    }
    void Close() { socket.close(); }

private:
    net::IoStatus Fill(std::chrono::milliseconds wait) {
        uint8_t buffer[4096];
        size_t got = 0;
        std::string error;
        const net::IoStatus status = socket.RecvSome(buffer, sizeof buffer, got, wait, error);
        if (status == net::IoStatus::Ok) pending.insert(pending.end(), buffer, buffer + got);
        return status;
    }

    net::TcpSocket socket;
    std::vector<uint8_t> pending;
};

// Listens on 127.0.0.1 and runs `script` on each of the first `connections`
// accepted connections, one after another, on the node's thread.
class FakeNode {
public:
    using Script = std::function<void(NodeLink &, int connection)>;

    explicit FakeNode(Script script, int connections = 1) {
        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        socklen_t length = sizeof address;
        if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
            ::listen(listener, 4) != 0 || getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            throw std::runtime_error("fake node: cannot listen on 127.0.0.1");
        port = ntohs(address.sin_port);
        thread = std::thread([this, script = std::move(script), connections] {
            try {
                for (int c = 0; c < connections; ++c) {
                    pollfd p{listener, POLLIN, 0};
                    if (::poll(&p, 1, static_cast<int>(kNodeWait.count())) != 1)
                        throw NodeError("node: no client connected");
                    const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
                    if (fd < 0) throw NodeError("node: accept failed");
                    // Each of the node's units goes out at once (no wait for
                    // the client's delayed acknowledgement between them).
                    const int on = 1;
                    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
                    NodeLink link{net::TcpSocket::Adopt(fd)};
                    script(link, c);
                }
            } catch (const std::exception &e) {
                failure = e.what();
            }
        });
    }
    ~FakeNode() {
        Join();
        if (listener >= 0) ::close(listener);
    }
    FakeNode(const FakeNode &) = delete;
    FakeNode &operator=(const FakeNode &) = delete;

    // Waits for the script; what went wrong, "" when nothing.
    std::string Join() {
        if (thread.joinable()) thread.join();
        return failure;
    }
    std::string Address() const { return "127.0.0.1:" + std::to_string(port); }

    uint16_t port = 0;

private:
    int listener = -1;
    std::thread thread;
    std::string failure;
};

// Answers discovery requests on 127.0.0.1: every datagram received within
// the window is recorded and answered `answers` times with `answer`; it stops
// after the first request.
class FakeDiscoveryResponder {
public:
    FakeDiscoveryResponder(std::string answer, int answers, std::chrono::milliseconds window = 2000ms) {
        std::string error;
        socket = net::UdpSocket::Bind("127.0.0.1", 0, error);
        if (!socket.valid()) throw std::runtime_error("fake responder: " + error);
        port = socket.LocalPort();
        thread = std::thread([this, answer = std::move(answer), answers, window] {
            const auto end = std::chrono::steady_clock::now() + window;
            while (requests.empty() && std::chrono::steady_clock::now() < end) {
                char buffer[2048];
                size_t got = 0;
                std::string from, error;
                uint16_t fromPort = 0;
                if (socket.ReceiveFrom(buffer, sizeof buffer, got, from, fromPort, 20ms, error) != net::IoStatus::Ok)
                    continue;
                requests.emplace_back(buffer, got);
                for (int i = 0; i < answers; ++i) socket.SendTo(from, fromPort, answer.data(), answer.size(), error);
            }
        });
    }
    ~FakeDiscoveryResponder() { Join(); }
    void Join() {
        if (thread.joinable()) thread.join();
    }

    uint16_t port = 0;
    std::vector<std::string> requests; // read after Join

private:
    net::UdpSocket socket;
    std::thread thread;
};

// Collects what the core's logger writes while it lives, at info level and
// above, each line as "<level>: <text>" (as "info: [remote] connected ...").
// The client's heartbeat thread logs too: the text is read under the sink's
// lock.
class RemoteLogCapture {
public:
    RemoteLogCapture() : sink{std::make_shared<Sink>()}, level{spdlog::level::info} {
        sink->set_pattern("%l: %v");
        logger::default_logger().sinks().push_back(sink);
    }
    ~RemoteLogCapture() {
        auto &sinks = logger::default_logger().sinks();
        sinks.erase(std::find(sinks.begin(), sinks.end(), sink));
    }
    RemoteLogCapture(const RemoteLogCapture &) = delete;
    RemoteLogCapture &operator=(const RemoteLogCapture &) = delete;

    std::string Text() { return sink->Text(); }
    bool Has(const std::string &part) { return Text().find(part) != std::string::npos; }
    size_t Count(const std::string &part) {
        const std::string text = Text();
        size_t n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
        return n;
    }

private:
    class Sink : public spdlog::sinks::base_sink<std::mutex> {
    public:
        std::string Text() {
            std::lock_guard lock{mutex_};
            return text;
        }

    protected:
        void sink_it_(const spdlog::details::log_msg &message) override {
            spdlog::memory_buf_t line;
            formatter_->format(message, line);
            text.append(line.data(), line.size());
        }
        void flush_() override {}

    private:
        std::string text;
    };
    std::shared_ptr<Sink> sink;
    LogLevelScope level;
};

} // namespace orvane::test
