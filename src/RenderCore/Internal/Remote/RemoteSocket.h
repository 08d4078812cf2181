#pragma once
// The small POSIX socket layer of the remote render client: IPv4 TCP
// connections and datagram sockets whose every operation has a time limit
// and a checked result. Descriptors are non-blocking; waiting is done with
// poll, so no call can block longer than the time it was given. Sends never
// raise SIGPIPE (a closed peer is an error result, not the end of the host).

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace orvane::net {

using Milliseconds = std::chrono::milliseconds;

// A node address: host text (a name or dotted-decimal IPv4) and a port.
struct Endpoint {
    std::string host;
    uint16_t port = 0;
    bool operator==(const Endpoint &) const = default;
};

enum class IoStatus {
    Ok,
    Closed,   // the peer closed the connection (or sent nothing before closing)
    TimedOut, // the time limit passed without the operation completing
    Failed,   // the system reported an error (see the error text)
};

// Owns one socket descriptor; closes it on destruction. Move-only.
class SocketHandle {
public:
    SocketHandle() = default;
    explicit SocketHandle(int fd) noexcept : descriptor{fd} {}
    ~SocketHandle() { close(); }
    SocketHandle(SocketHandle &&other) noexcept : descriptor{other.release()} {}
    SocketHandle &operator=(SocketHandle &&other) noexcept;
    SocketHandle(const SocketHandle &) = delete;
    SocketHandle &operator=(const SocketHandle &) = delete;

    bool valid() const noexcept { return descriptor >= 0; }
    int fd() const noexcept { return descriptor; }
    int release() noexcept;
    void close() noexcept;

private:
    int descriptor = -1;
};

// A connected TCP stream.
class TcpSocket {
public:
    TcpSocket() = default; // invalid: holds no connection

    // Resolves `host` (IPv4 only) and connects to the first address that
    // accepts within `timeout` each. Invalid on failure, with `error` saying
    // why. Connections get TCP keep-alive probes, so a node that vanishes
    // during a long wait is noticed.
    static TcpSocket Connect(const std::string &host, uint16_t port, Milliseconds timeout, std::string &error);
    // Takes over an already connected descriptor (made non-blocking here).
    static TcpSocket Adopt(int fd);

    bool valid() const noexcept { return handle.valid(); }
    int fd() const noexcept { return handle.fd(); }
    void close() noexcept { handle.close(); }

    // Sends all `size` bytes; fails when the peer accepts nothing for `idle`.
    // With `more`, the bytes may wait for the next send to fill a segment
    // (the pieces of one frame), so a small header does not go out alone and
    // then stall the rest until the peer's delayed acknowledgement.
    IoStatus SendAll(const void *data, size_t size, Milliseconds idle, std::string &error, bool more = false) const;
    // Receives exactly `size` bytes; fails when nothing arrives for `idle`.
    IoStatus RecvExact(void *data, size_t size, Milliseconds idle, std::string &error) const;
    // Waits up to `wait` for bytes, then takes what has arrived, at most
    // `capacity` bytes; `got` is their count. Closed when the peer has
    // closed and nothing is left, TimedOut when nothing came in time.
    IoStatus RecvSome(void *data, size_t capacity, size_t &got, Milliseconds wait, std::string &error) const;

private:
    SocketHandle handle;
};

// An IPv4 datagram socket.
class UdpSocket {
public:
    // Opens an unbound socket (the system picks the port at the first send);
    // with `broadcast` the socket may send to broadcast addresses. Invalid on
    // failure, with `error` set.
    static UdpSocket Open(bool broadcast, std::string &error);
    // Opens a socket bound to `address`:`port` (0: any free port).
    static UdpSocket Bind(const std::string &address, uint16_t port, std::string &error);

    bool valid() const noexcept { return handle.valid(); }
    // The locally bound port, 0 when unknown.
    uint16_t LocalPort() const;

    IoStatus SendTo(const std::string &address, uint16_t port, const void *data, size_t size, std::string &error) const;
    // Receives one datagram of at most `capacity` bytes (longer ones are cut)
    // within `timeout`; `fromAddress` gets the sender's dotted-decimal IPv4
    // address and `fromPort` its port.
    IoStatus ReceiveFrom(void *data, size_t capacity, size_t &got, std::string &fromAddress, uint16_t &fromPort,
                         Milliseconds timeout, std::string &error) const;

private:
    SocketHandle handle;
};

// The local IPv4 address the system would use to reach `probeAddress` (no
// datagram is sent: a datagram socket is only connected and asked for its
// address). Empty when it cannot be determined.
std::string LocalAddressToward(const std::string &probeAddress, uint16_t port);

// True for a dotted-decimal IPv4 address text.
bool IsIPv4Literal(const std::string &text);

} // namespace orvane::net

namespace orvane {

// The system's message text for a socket error code, trailing white space
// removed; "Unknown error" when the system has no text for it.
std::string GetSocketErrorString(int code);

} // namespace orvane
