// What a render node sends the remote client, one message kind per input
// (the first byte chooses it, the rest is what the node sends, then the node
// stops sending): the answer to a claim, text replies (alone, followed by a
// second reply, followed by a frame), payload frames holding an AOV name or
// an AOV image as the client reads them after a frame, and the node list
// file's text. The bytes travel over a real loopback connection, so the
// connection's buffering of partial and merged units is exercised too.
#include "fuzz/FuzzTarget.h"

#include "RenderCore/Internal/Remote/RemoteConnection.h"
#include "RenderCore/Internal/Remote/RemoteFrame.h"
#include "RenderCore/Internal/Remote/RemoteNodeList.h"
#include "Scene/Files/SceneDescription.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace orvane::fuzz {

namespace {

enum Kind : uint8_t { ClaimAnswer, Reply, ReplyThenReply, ReplyThenFrame, AovNameFrame, AovImageFrame, NodeList, KindCount };

// More than a socket buffer would block the sending side; a node's units
// are that small anyway except for images, whose cap is tested elsewhere.
constexpr size_t kMaxNodeBytes = 64 * 1024;
constexpr uint64_t kImageCap = 8 + 32 * 32 * 4 * sizeof(float);

struct Listener {
    int fd = -1;
    sockaddr_in address{};
    Listener() {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(fd, 4) != 0 ||
            ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            throw std::runtime_error("cannot listen on the loopback address");
    }
};

// A connected pair: the node's end and the client's end.
std::pair<int, int> Connect() {
    static const Listener listener;
    const int node = ::socket(AF_INET, SOCK_STREAM, 0);
    if (node < 0) throw std::runtime_error(std::string("cannot open a socket: ") + std::strerror(errno));
    if (::connect(node, reinterpret_cast<const sockaddr *>(&listener.address), sizeof listener.address) != 0) {
        // The fuzzer's timer signals can interrupt the call; the connection
        // then goes on by itself, and its outcome is read once it is writable.
        int error = errno;
        if (error == EINTR) {
            pollfd wait{node, POLLOUT, 0};
            int ready;
            while ((ready = ::poll(&wait, 1, -1)) < 0 && errno == EINTR) {}
            socklen_t length = sizeof error;
            if (ready < 0 || ::getsockopt(node, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
        }
        if (error != 0)
            throw std::runtime_error(std::string("cannot connect on the loopback address: ") + std::strerror(error));
    }
    int client;
    while ((client = ::accept(listener.fd, nullptr, nullptr)) < 0 && errno == EINTR) {}
    if (client < 0) throw std::runtime_error("cannot accept on the loopback address");
    return {node, client};
}

template <typename Reader>
bool ReadRecord(std::vector<uint8_t> &payload, Reader &&reader) {
    try {
        auto stream = std::make_shared<MemoryDataStream>(payload);
        reader(stream);
        return stream->remaining() == 0;
    } catch (const std::exception &) {
        return false;
    }
}

} // namespace

bool FuzzOne(const uint8_t *data, size_t size) {
    if (size == 0) return false;
    const uint8_t kind = data[0] % KindCount;
    const uint8_t *bytes = data + 1;
    const size_t count = std::min(size - 1, kMaxNodeBytes);

    if (kind == NodeList) {
        try {
            const auto nodes = remote::ParseNodeListText(std::string(reinterpret_cast<const char *>(bytes), count), 8080);
            for (const auto &node : nodes) FUZZ_CHECK(node.port != 0);
            return !nodes.empty();
        } catch (const std::invalid_argument &) { // a port without digits or out of range, named
        } catch (const std::out_of_range &) {
        }
        return false;
    }

    const auto [node, client] = Connect();
    FUZZ_CHECK(::send(node, bytes, count, MSG_NOSIGNAL) == static_cast<ssize_t>(count));
    // The node sends nothing more but still takes acknowledgements. A node
    // that closes right after granting a claim is not one to render on, so
    // for claims it stays quiet instead, and the claim waits a short time.
    if (kind != ClaimAnswer) ::shutdown(node, SHUT_WR);

    RemoteOptions options;
    options.claimTimeout = std::chrono::milliseconds(20);
    options.ioTimeout = std::chrono::milliseconds(200);
    options.replyQuiet = std::chrono::milliseconds(20);
    remote::RemoteConnection connection(options);
    connection.Attach(net::TcpSocket::Adopt(client));

    bool accepted = false;
    switch (kind) {
    case ClaimAnswer:
        accepted = connection.Claim("fuzz-client");
        break;
    case Reply:
    case ReplyThenReply:
    case ReplyThenFrame: {
        using After = remote::RemoteConnection::AfterReply;
        const After next = kind == Reply ? After::Nothing : kind == ReplyThenReply ? After::Reply : After::Frame;
        std::string error;
        const auto reply = connection.ReadReply(std::chrono::milliseconds(200), error, next);
        if (reply) FUZZ_CHECK(reply->size() <= remote::kReplyBufferSize);
        FUZZ_CHECK(reply.has_value() == error.empty());
        accepted = reply.has_value();
        if (reply && next == After::Reply)
            accepted = connection.ReadReply(std::chrono::milliseconds(200), error).has_value();
        if (reply && next == After::Frame) accepted = connection.ReceiveFrame(kImageCap, error).has_value();
        break;
    }
    case AovNameFrame:
    case AovImageFrame: {
        const uint64_t cap = kind == AovNameFrame ? 8 + remote::kMaxAovNameLength : kImageCap;
        std::string error;
        auto frame = connection.ReceiveFrame(cap, error);
        FUZZ_CHECK(frame.has_value() == error.empty());
        if (!frame) break;
        FUZZ_CHECK(frame->size() <= cap);
        if (kind == AovNameFrame) {
            std::string name;
            accepted = ReadRecord(*frame, [&name](auto stream) { name = SceneDescription::DeserializeAov(stream); });
        } else {
            std::vector<float> image;
            accepted = ReadRecord(*frame, [&image](auto stream) { image = SceneDescription::DeserializeImageBuffer(stream); });
            if (accepted) FUZZ_CHECK(image.size() * sizeof(float) + 8 <= cap);
        }
        break;
    }
    }
    // The node resets the connection instead of closing it in order, and
    // before the client closes its end: hundreds of thousands of inputs would
    // otherwise use up the loopback ports in TIME_WAIT, on either side.
    const linger reset{1, 0};
    ::setsockopt(node, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    ::close(node);
    connection.Close();
    return accepted;
}

} // namespace orvane::fuzz
