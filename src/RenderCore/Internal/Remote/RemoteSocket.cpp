#include "RenderCore/Internal/Remote/RemoteSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace orvane {

std::string GetSocketErrorString(int code) {
    char buffer[256] = {};
    // GNU strerror_r: returns the text, in `buffer` or a static string.
    const char *text = strerror_r(code, buffer, sizeof buffer);
    if (text == nullptr || *text == '\0') return "Unknown error";
    std::string message{text};
    while (!message.empty() && (message.back() == ' ' || message.back() == '\n' || message.back() == '\r' ||
                                message.back() == '\t'))
        message.pop_back();
    return message.empty() ? std::string{"Unknown error"} : message;
}

} // namespace orvane

namespace orvane::net {

namespace {

using Clock = std::chrono::steady_clock;

std::string SystemError(const char *what, int code) {
    return std::string{what} + ": " + GetSocketErrorString(code) + " (error " + std::to_string(code) + ")";
}

bool SetNonBlocking(int fd) {
    const int flags = fcntl(fd, F_GETFL, 0);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

int RemainingMs(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<Milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return 0;
    return static_cast<int>(std::min<long long>(left, 1 << 30));
}

// poll() for `events` until the deadline, retrying after signals. 1 ready,
// 0 timed out, -1 error (errno set).
int PollUntil(int fd, short events, Clock::time_point deadline, short &revents) {
    for (;;) {
        pollfd p{fd, events, 0};
        const int r = ::poll(&p, 1, RemainingMs(deadline));
        if (r < 0 && errno == EINTR) continue;
        revents = p.revents;
        return r;
    }
}

bool ToSockaddr(const std::string &address, uint16_t port, sockaddr_in &out) {
    std::memset(&out, 0, sizeof out);
    out.sin_family = AF_INET;
    out.sin_port = htons(port);
    return inet_pton(AF_INET, address.c_str(), &out.sin_addr) == 1;
}

std::string AddressText(const in_addr &address) {
    char text[INET_ADDRSTRLEN] = {};
    if (!inet_ntop(AF_INET, &address, text, sizeof text)) return {};
    return text;
}

void EnableKeepAlive(int fd) {
    // Best effort: a connection without keep-alive still works, it only
    // notices a vanished peer later (at the caller's own time limit).
    const int on = 1, idle = 10, interval = 5, count = 3;
    setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
}

// One non-blocking connect with a time limit. Empty error on success.
SocketHandle ConnectOne(const sockaddr_in &address, Milliseconds timeout, std::string &error) {
    SocketHandle handle{::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)};
    if (!handle.valid()) {
        error = SystemError("socket creation failed", errno);
        return {};
    }
    EnableKeepAlive(handle.fd());
    int r;
    do {
        r = ::connect(handle.fd(), reinterpret_cast<const sockaddr *>(&address), sizeof address);
    } while (r < 0 && errno == EINTR);
    if (r < 0 && errno != EINPROGRESS) {
        error = SystemError("connect failed", errno);
        return {};
    }
    if (r < 0) {
        short revents = 0;
        const int ready = PollUntil(handle.fd(), POLLOUT, Clock::now() + timeout, revents);
        if (ready == 0) {
            error = "connect timed out after " + std::to_string(timeout.count()) + " ms";
            return {};
        }
        if (ready < 0) {
            error = SystemError("connect failed", errno);
            return {};
        }
        int code = 0;
        socklen_t length = sizeof code;
        if (getsockopt(handle.fd(), SOL_SOCKET, SO_ERROR, &code, &length) != 0) code = errno;
        if (code != 0) {
            error = SystemError("connect failed", code);
            return {};
        }
    }
    return handle;
}

} // namespace

// ---- SocketHandle ----

SocketHandle &SocketHandle::operator=(SocketHandle &&other) noexcept {
    if (this != &other) {
        close();
        descriptor = other.release();
    }
    return *this;
}

int SocketHandle::release() noexcept {
    const int fd = descriptor;
    descriptor = -1;
    return fd;
}

void SocketHandle::close() noexcept {
    if (descriptor >= 0) ::close(descriptor);
    descriptor = -1;
}

// ---- TcpSocket ----

TcpSocket TcpSocket::Connect(const std::string &host, uint16_t port, Milliseconds timeout, std::string &error) {
    error.clear();
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo *found = nullptr;
    const std::string service = std::to_string(port);
    const int r = getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
    if (r != 0) {
        error = "cannot resolve '" + host + "': " + gai_strerror(r);
        return {};
    }
    TcpSocket socket;
    for (addrinfo *a = found; a; a = a->ai_next) {
        if (a->ai_family != AF_INET || a->ai_addrlen < sizeof(sockaddr_in)) continue;
        SocketHandle handle = ConnectOne(*reinterpret_cast<const sockaddr_in *>(a->ai_addr), timeout, error);
        if (handle.valid()) {
            socket.handle = std::move(handle);
            error.clear();
            break;
        }
    }
    freeaddrinfo(found);
    if (!socket.valid() && error.empty()) error = "no IPv4 address for '" + host + "'";
    return socket;
}

TcpSocket TcpSocket::Adopt(int fd) {
    TcpSocket socket;
    socket.handle = SocketHandle{fd};
    if (socket.valid()) SetNonBlocking(fd);
    return socket;
}

IoStatus TcpSocket::SendAll(const void *data, size_t size, Milliseconds idle, std::string &error, bool more) const {
    if (!valid()) {
        error = "not connected";
        return IoStatus::Failed;
    }
    int flags = MSG_NOSIGNAL;
#ifdef MSG_MORE
    if (more) flags |= MSG_MORE;
#endif
    const auto *p = static_cast<const uint8_t *>(data);
    while (size > 0) {
        const ssize_t n = ::send(fd(), p, size, flags);
        if (n > 0) {
            p += n;
            size -= static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            short revents = 0;
            const int ready = PollUntil(fd(), POLLOUT, Clock::now() + idle, revents);
            if (ready == 0) {
                error = "send timed out after " + std::to_string(idle.count()) + " ms";
                return IoStatus::TimedOut;
            }
            if (ready < 0) {
                error = SystemError("send failed", errno);
                return IoStatus::Failed;
            }
            continue;
        }
        const int code = n < 0 ? errno : EPIPE;
        error = SystemError("send failed", code);
        return code == EPIPE || code == ECONNRESET ? IoStatus::Closed : IoStatus::Failed;
    }
    return IoStatus::Ok;
}

IoStatus TcpSocket::RecvExact(void *data, size_t size, Milliseconds idle, std::string &error) const {
    if (!valid()) {
        error = "not connected";
        return IoStatus::Failed;
    }
    auto *p = static_cast<uint8_t *>(data);
    while (size > 0) {
        const ssize_t n = ::recv(fd(), p, size, 0);
        if (n > 0) {
            p += n;
            size -= static_cast<size_t>(n);
            continue;
        }
        if (n == 0) {
            error = "the node closed the connection";
            return IoStatus::Closed;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            short revents = 0;
            const int ready = PollUntil(fd(), POLLIN, Clock::now() + idle, revents);
            if (ready == 0) {
                error = "receive timed out after " + std::to_string(idle.count()) + " ms";
                return IoStatus::TimedOut;
            }
            if (ready < 0) {
                error = SystemError("receive failed", errno);
                return IoStatus::Failed;
            }
            continue;
        }
        const int code = errno;
        error = SystemError("receive failed", code);
        return code == ECONNRESET ? IoStatus::Closed : IoStatus::Failed;
    }
    return IoStatus::Ok;
}

IoStatus TcpSocket::RecvSome(void *data, size_t capacity, size_t &got, Milliseconds wait, std::string &error) const {
    got = 0;
    if (!valid()) {
        error = "not connected";
        return IoStatus::Failed;
    }
    const auto deadline = Clock::now() + wait;
    for (;;) {
        const ssize_t n = ::recv(fd(), data, capacity, 0);
        if (n > 0) {
            got = static_cast<size_t>(n);
            return IoStatus::Ok;
        }
        if (n == 0) {
            error = "the node closed the connection";
            return IoStatus::Closed;
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            const int code = errno;
            error = SystemError("receive failed", code);
            return code == ECONNRESET ? IoStatus::Closed : IoStatus::Failed;
        }
        short revents = 0;
        const int ready = PollUntil(fd(), POLLIN, deadline, revents);
        if (ready == 0) {
            error = "nothing received within " + std::to_string(wait.count()) + " ms";
            return IoStatus::TimedOut;
        }
        if (ready < 0) {
            error = SystemError("receive failed", errno);
            return IoStatus::Failed;
        }
    }
}

// ---- UdpSocket ----

UdpSocket UdpSocket::Open(bool broadcast, std::string &error) {
    UdpSocket socket;
    socket.handle = SocketHandle{::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)};
    if (!socket.valid()) {
        error = "socket creation failed (error " + std::to_string(errno) + ")";
        return {};
    }
    if (broadcast) {
        const int on = 1;
        if (setsockopt(socket.handle.fd(), SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) {
            error = "setsockopt(SO_BROADCAST) failed";
            return {};
        }
    }
    return socket;
}

UdpSocket UdpSocket::Bind(const std::string &address, uint16_t port, std::string &error) {
    UdpSocket socket = Open(false, error);
    if (!socket.valid()) return {};
    sockaddr_in local{};
    if (!ToSockaddr(address, port, local)) {
        error = "not an IPv4 address: " + address;
        return {};
    }
    if (::bind(socket.handle.fd(), reinterpret_cast<const sockaddr *>(&local), sizeof local) != 0) {
        error = SystemError("bind failed", errno);
        return {};
    }
    return socket;
}

uint16_t UdpSocket::LocalPort() const {
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (!valid() || getsockname(handle.fd(), reinterpret_cast<sockaddr *>(&local), &length) != 0) return 0;
    return ntohs(local.sin_port);
}

IoStatus UdpSocket::SendTo(const std::string &address, uint16_t port, const void *data, size_t size,
                           std::string &error) const {
    sockaddr_in to{};
    if (!ToSockaddr(address, port, to)) {
        error = "not an IPv4 address: " + address;
        return IoStatus::Failed;
    }
    for (;;) {
        const ssize_t n = ::sendto(handle.fd(), data, size, MSG_NOSIGNAL, reinterpret_cast<const sockaddr *>(&to),
                                   sizeof to);
        if (n >= 0) return IoStatus::Ok;
        if (errno == EINTR) continue;
        error = SystemError("sendto failed", errno);
        return IoStatus::Failed;
    }
}

IoStatus UdpSocket::ReceiveFrom(void *data, size_t capacity, size_t &got, std::string &fromAddress, uint16_t &fromPort,
                                Milliseconds timeout, std::string &error) const {
    got = 0;
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const ssize_t n =
            ::recvfrom(handle.fd(), data, capacity, 0, reinterpret_cast<sockaddr *>(&from), &length);
        if (n >= 0) {
            got = static_cast<size_t>(n);
            fromAddress = AddressText(from.sin_addr);
            fromPort = ntohs(from.sin_port);
            return IoStatus::Ok;
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            error = std::to_string(errno);
            return IoStatus::Failed;
        }
        short revents = 0;
        const int ready = PollUntil(handle.fd(), POLLIN, deadline, revents);
        if (ready == 0) return IoStatus::TimedOut;
        if (ready < 0) {
            error = std::to_string(errno);
            return IoStatus::Failed;
        }
    }
}

// ---- helpers ----

std::string LocalAddressToward(const std::string &probeAddress, uint16_t port) {
    SocketHandle handle{::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)};
    if (!handle.valid()) return {};
    sockaddr_in to{};
    if (!ToSockaddr(probeAddress, port, to)) return {};
    // A datagram connect only chooses the route; nothing goes on the wire.
    if (::connect(handle.fd(), reinterpret_cast<const sockaddr *>(&to), sizeof to) != 0) return {};
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (getsockname(handle.fd(), reinterpret_cast<sockaddr *>(&local), &length) != 0) return {};
    return AddressText(local.sin_addr);
}

bool IsIPv4Literal(const std::string &text) {
    in_addr address{};
    return inet_pton(AF_INET, text.c_str(), &address) == 1;
}

} // namespace orvane::net
