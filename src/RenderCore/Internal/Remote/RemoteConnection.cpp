/*
 * Speaks a node's protocol over one TCP socket: claiming the node, sending texts and frames,
 * reading replies and frames. Incoming bytes have no message borders, so Fill gathers them in
 * pending, Claim and ReadReply judge where an answer ends, and ReadExact drains what they left
 * before it touches the socket. A failed read or send sets broken, as the position in the byte
 * stream is then unknown. Both send paths take writeMutex; pending has no lock, so reads must come
 * from one thread at a time.
 */
#include "RenderCore/Internal/Remote/RemoteConnection.h"

#include "RenderCore/Internal/Remote/RemoteFrame.h"
#include "RenderCore/Internal/Remote/RemoteLog.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace orvane::remote {

namespace {

using Clock = std::chrono::steady_clock;

net::Milliseconds Remaining(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<net::Milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? left : net::Milliseconds{0};
}

long long ElapsedMs(Clock::time_point since) {
    return std::chrono::duration_cast<net::Milliseconds>(Clock::now() - since).count();
}

} // namespace

void RemoteConnection::Attach(net::TcpSocket newSocket) {
    socket = std::move(newSocket);
    // Bytes left over from the previous socket would otherwise be read as the new node's first
    // answer.
    pending.clear();
    broken = false;
}

void RemoteConnection::Close() {
    socket.close();
    pending.clear();
}

// Logs the message itself, while Broken hands it to the caller through error; both return false so
// that a failing step can return the call directly.
bool RemoteConnection::Fail(const std::string &message) {
    remote_log_error(message);
    broken = true;
    return false;
}

bool RemoteConnection::Broken(std::string &error, std::string message) {
    error = std::move(message);
    broken = true;
    return false;
}

net::IoStatus RemoteConnection::Fill(net::Milliseconds wait, std::string &error) {
    uint8_t buffer[4096];
    size_t got = 0;
    const net::IoStatus status = socket.RecvSome(buffer, sizeof buffer, got, wait, error);
    if (status == net::IoStatus::Ok) pending.insert(pending.end(), buffer, buffer + got);
    return status;
}

net::IoStatus RemoteConnection::ReadExact(uint8_t *data, size_t size, std::string &error) {
    const size_t buffered = std::min(size, pending.size());
    if (buffered > 0) {
        std::memcpy(data, pending.data(), buffered);
        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(buffered));
    }
    if (buffered == size) return net::IoStatus::Ok;
    // Getting here means pending is now empty, so no byte is overtaken: with 10 bytes held and 16
    // asked for, 10 were copied and 6 are received.
    return socket.RecvExact(data + buffered, size - buffered, options.ioTimeout, error);
}

bool RemoteConnection::SendText(std::string_view text, std::string &error) {
    if (!IsOpen()) return Broken(error, "no connection to a node");
    std::string reason;
    // Keeps a text from landing between the chunks of a frame that SendFrame is writing on another
    // thread.
    std::lock_guard lock{writeMutex};
    if (socket.SendAll(text.data(), text.size(), options.ioTimeout, reason) != net::IoStatus::Ok)
        return Broken(error, "send failed: " + reason);
    return true;
}

bool RemoteConnection::Claim(const std::string &clientId) {
    std::string error;
    if (!SendText("CLAIM:" + clientId, error)) return Fail(error);
    // The grant is exactly the six bytes "LOCKED". The answer is read until
    // it is known: a first byte off that word, a seventh byte, or a short
    // quiet moment after the sixth.
    const auto deadline = Clock::now() + options.claimTimeout;
    for (;;) {
        // Looks at one byte more than the grant has. No bytes at all or "LOC" match as a prefix
        // and reading goes on; "LOCKEDX" gives n = 7 and is refused.
        const size_t n = std::min(pending.size(), kClaimGranted.size() + 1);
        const std::string_view seen{reinterpret_cast<const char *>(pending.data()), n};
        if (n > kClaimGranted.size() || seen != kClaimGranted.substr(0, n)) return false; // busy
        const bool whole = n == kClaimGranted.size();
        const net::IoStatus status = Fill(whole ? options.replySettle : Remaining(deadline), error);
        if (status == net::IoStatus::Ok) continue;
        // Silence after the sixth byte is the success case; before it, the same status means that
        // claimTimeout ran out. A node that closes right after "LOCKED" has not granted the claim.
        if (status == net::IoStatus::TimedOut) {
            if (whole) {
                pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(n));
                return true;
            }
            return Fail("no response to CLAIM within " + std::to_string(options.claimTimeout.count()) + " ms");
        }
        if (status == net::IoStatus::Closed && pending.empty())
            return Fail("no response to CLAIM, node may have disconnected");
        return Fail("claim failed: " + error);
    }
}

bool RemoteConnection::SendFrame(const std::vector<uint8_t> &payload) {
    if (!IsOpen()) return Fail("send failed: no connection to a node");
    // Compressing before anything goes out keeps a failed compression from
    // leaving half a frame on the connection.
    const auto compressStart = Clock::now();
    const std::vector<uint8_t> frame = EncodeFrame(payload);
    const long long compressMs = ElapsedMs(compressStart);
    if (frame.empty()) return Fail("compression failed, nothing sent");
    std::string error;
    const auto sendStart = Clock::now();
    {
        std::lock_guard lock{writeMutex};
        if (socket.SendAll(frame.data(), kFrameHeaderSize, options.ioTimeout, error, true) != net::IoStatus::Ok)
            return Fail("send failed: " + error);
        // Each chunk gets its own ioTimeout, so a large frame may take longer in all; more is
        // false just for the last chunk.
        for (size_t at = kFrameHeaderSize; at < frame.size(); at += kChunkSize) {
            const size_t n = std::min(kChunkSize, frame.size() - at);
            const bool more = at + n < frame.size();
            if (socket.SendAll(frame.data() + at, n, options.ioTimeout, error, more) != net::IoStatus::Ok)
                return Fail("send failed: " + error);
        }
    }
    remote_log("sent " + format_size(payload.size()) + " -> " + format_size(frame.size() - kFrameHeaderSize) +
               " (compress: " + std::to_string(compressMs) + "ms, send: " + std::to_string(ElapsedMs(sendStart)) +
               "ms)");
    return true;
}

std::optional<std::vector<uint8_t>> RemoteConnection::ReceiveFrame(uint64_t maxRawSize, std::string &error) {
    if (!IsOpen()) {
        Broken(error, "no connection to a node");
        return std::nullopt;
    }
    std::string reason;
    uint8_t header[kFrameHeaderSize];
    if (ReadExact(header, sizeof header, reason) != net::IoStatus::Ok) {
        Broken(error, reason + " (before the frame's header was whole)");
        return std::nullopt;
    }
    uint64_t rawSize = 0, compressedSize = 0;
    DecodeFrameHeader(header, rawSize, compressedSize);
    // Both sizes come from the node, so they are checked before memory is reserved or the body
    // read by them.
    if (std::string problem = CheckFrameHeader(rawSize, compressedSize, maxRawSize); !problem.empty()) {
        Broken(error, std::move(problem));
        return std::nullopt;
    }
    // The body grows as its bytes arrive, so a node that announces a large
    // frame and sends little makes the client hold only what it sent.
    std::vector<uint8_t> body;
    // Reserves at most 1 MiB up front: an announced 3 MiB starts with 1 MiB, and the vector grows
    // if the bytes really come.
    body.reserve(static_cast<size_t>(std::min<uint64_t>(compressedSize, uint64_t{1} << 20)));
    uint8_t chunk[kChunkSize];
    while (body.size() < compressedSize) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(kChunkSize, compressedSize - body.size()));
        if (ReadExact(chunk, n, reason) != net::IoStatus::Ok) {
            Broken(error, reason + " (" + std::to_string(body.size()) + " of the " + std::to_string(compressedSize) +
                              " bytes the frame announced)");
            return std::nullopt;
        }
        body.insert(body.end(), chunk, chunk + n);
    }
    // Sent once the bytes are whole but before they are decompressed, so the acknowledgement does
    // not tell the node that the frame could be decoded.
    if (!SendText(kAcknowledgement, reason)) {
        Broken(error, "acknowledging the frame: " + reason);
        return std::nullopt;
    }
    std::vector<uint8_t> payload;
    if (!DecodeFrameBody(body.data(), body.size(), rawSize, payload, reason)) {
        Broken(error, "decompression failed: " + reason);
        return std::nullopt;
    }
    return payload;
}

// A reply carries no length, so its end is inferred: ScanReply reports it complete, the line falls
// quiet, or the node closes. The argument next decides how long a pause may last and whether
// merged replies are split.
std::optional<std::string> RemoteConnection::ReadReply(net::Milliseconds timeout, std::string &error, AfterReply next) {
    if (!IsOpen()) {
        Broken(error, "no reply: no connection to a node");
        return std::nullopt;
    }
    // Limits just the wait for the first byte; once something is held, every Fill starts a fresh
    // ioTimeout, replyQuiet or replySettle.
    const auto deadline = Clock::now() + timeout;
    bool peerClosed = false;
    std::string reason;
    ReplyScan scan;
    for (;;) {
        scan = ScanReply(pending.data(), pending.size());
        // After a close nothing more can come, so what is held is scanned one last time and taken
        // as it stands.
        if (scan.complete || (peerClosed && !pending.empty())) break;
        net::Milliseconds wait;
        if (pending.empty()) {
            wait = Remaining(deadline);
        } else if (pending.size() > scan.length) {
            // The rest of a frame header and the start of its body are on
            // their way.
            wait = next == AfterReply::Frame ? options.ioTimeout : options.replyQuiet;
        } else if (next == AfterReply::Frame) {
            // A pause can fall inside the frame header's first bytes, which
            // may look like text: only the frame's start ends the reply.
            wait = options.ioTimeout;
        } else {
            const std::string_view text{reinterpret_cast<const char *>(pending.data()), scan.length};
            // A text that already holds a known keyword waits replySettle; any other may still be
            // growing and waits replyQuiet.
            wait = ContainsReplyKeyword(text) ? options.replySettle : options.replyQuiet;
        }
        const net::IoStatus status = Fill(wait, reason);
        if (status == net::IoStatus::Ok) continue;
        if (status == net::IoStatus::TimedOut) {
            if (pending.empty()) {
                Broken(error, "no reply within " + std::to_string(timeout.count()) + " ms");
                return std::nullopt;
            }
            break; // the reply has ended
        }
        if (status == net::IoStatus::Closed) {
            if (pending.empty()) {
                Broken(error, "no reply: the node closed the connection");
                return std::nullopt;
            }
            peerClosed = true;
            continue;
        }
        Broken(error, "no reply: " + reason);
        return std::nullopt;
    }
    const std::string_view text{reinterpret_cast<const char *>(pending.data()), scan.length};
    // Text alone passes even when the scan is not complete: with scan.length 5 and 5 bytes held,
    // nothing trails it. With 9 held, 4 bytes follow that never became a frame.
    if (scan.noFrame || (!scan.complete && pending.size() > scan.length)) {
        // Every frame's body starts with the zstd magic; where none follows,
        // the bytes after the text cannot be read as a frame at all.
        Broken(error, "the node's reply " + QuoteNodeText(text) + " is followed by " +
                          std::to_string(pending.size() - scan.length) +
                          " bytes that do not start a frame (a 16-byte header, then a zstd frame)");
        return std::nullopt;
    }
    std::string reply{text};
    // Two replies can arrive in one read. Cutting here, before the size check, makes the limit
    // apply to the first alone.
    if (next == AfterReply::Reply) reply.resize(SplitMergedReplies(reply));
    if (reply.size() > kReplyBufferSize) {
        Broken(error, "the node's reply runs past the " + std::to_string(kReplyBufferSize) +
                          " bytes a reply may hold: " + QuoteNodeText(reply));
        return std::nullopt;
    }
    // Removes just what is returned: of 20 text bytes cut to 8, 12 stay for the next ReadReply,
    // and the start of a frame stays for ReceiveFrame.
    pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(reply.size()));
    return reply;
}

} // namespace orvane::remote
