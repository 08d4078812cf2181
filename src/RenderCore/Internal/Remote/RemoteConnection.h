#pragma once
// One claimed connection to a render node and the units exchanged on it:
// the claim, raw text (heartbeat, acknowledgement), payload frames and the
// node's text replies (RemoteFrame.h has the byte layouts).
//
// Every operation has a time limit and reports failure; the caller then
// treats the connection as broken. Claim and SendFrame log their failures;
// SendText, ReceiveFrame and ReadReply hand theirs to the caller, which
// writes one line saying which step failed. Reads go through a buffer of bytes
// received but not yet used, because replies have no terminator: a reply is
// read until it is complete (TCP may deliver it in pieces, or together with
// the frame or reply that follows) and whatever came after it stays for the
// next read, so the bytes on the wire are exactly those of the protocol.
//
// Threads: writes may come from the caller and the heartbeat thread; one
// mutex keeps each text and each whole frame in one piece on the wire.
// Reads, Attach and Close belong to the caller's thread, which must have
// stopped the heartbeat before Close or Attach.

#include "RenderCore/RemoteOptions.h"
#include "RenderCore/Internal/Remote/RemoteSocket.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::remote {

class RemoteConnection {
public:
    explicit RemoteConnection(const RemoteOptions &options) : options{options} {}
    RemoteConnection(const RemoteConnection &) = delete;
    RemoteConnection &operator=(const RemoteConnection &) = delete;

    // Takes a new socket (closing the previous one) and clears the broken
    // mark and the read buffer.
    void Attach(net::TcpSocket socket);
    void Close();
    // A socket is held and nothing has failed on it.
    bool IsOpen() const { return socket.valid() && !broken.load(); }
    bool HasSocket() const { return socket.valid(); }
    // Thread-safe: later operations fail until Attach.
    void MarkBroken() { broken = true; }

    // Sends "CLAIM:" and the id; true when the answer is exactly "LOCKED"
    // (not followed by any other byte). A closed connection logs
    // "no response to CLAIM, node may have disconnected".
    bool Claim(const std::string &clientId);

    // Sends `text` as it is (no terminator); on failure `error` says why.
    bool SendText(std::string_view text, std::string &error);

    // One payload frame, the whole frame under the write lock; logs
    // "sent <raw> -> <compressed> (compress: Nms, send: Mms)".
    bool SendFrame(const std::vector<uint8_t> &payload);

    // One node frame of at most `maxRawSize` payload bytes. The
    // acknowledgement is sent only once the whole frame has arrived; a
    // header beyond the cap is refused before anything is allocated or
    // acknowledged. Nothing on any failure, with `error` saying what went
    // wrong (not logged).
    std::optional<std::vector<uint8_t>> ReceiveFrame(uint64_t maxRawSize, std::string &error);

    // What the node sends right after a reply, which tells where the reply
    // ends when both arrive together.
    enum class AfterReply {
        Nothing, // the node waits for the client
        Reply,   // a second reply: two merged replies are told apart
        Frame,   // a frame: the reply ends where the frame is found to start
    };
    // One reply, waiting up to `timeout` for its first byte; at most 1024
    // bytes, whatever it holds (ReplyAccepted judges that). Nothing, with
    // `error` saying why (not logged), when no reply came (time-out, closed,
    // error), when the reply runs past 1024 bytes, or when bytes that are no
    // frame follow its text.
    std::optional<std::string> ReadReply(net::Milliseconds timeout, std::string &error,
                                         AfterReply next = AfterReply::Nothing);

private:
    // Reads what arrives within `wait` into the buffer.
    net::IoStatus Fill(net::Milliseconds wait, std::string &error);
    // Exactly `size` bytes, from the buffer first.
    net::IoStatus ReadExact(uint8_t *data, size_t size, std::string &error);
    // Marks the connection broken; Fail logs `message` too.
    bool Fail(const std::string &message);
    bool Broken(std::string &error, std::string message);

    RemoteOptions options;
    net::TcpSocket socket;
    std::vector<uint8_t> pending; // received, not yet used
    std::mutex writeMutex;
    std::atomic<bool> broken{false};
};

} // namespace orvane::remote
