#pragma once
// The units that travel on a render node connection, as pure functions over
// bytes (the connection itself does the waiting):
//
//   payload frame   u64 raw size (little-endian), u64 compressed size
//                   (little-endian), then the payload as one zstd frame
//   reply           text from the node without terminator, at most 1024
//                   bytes; accepted when it holds "successfully" or
//                   "Sample"; anything else, longer text included, is a
//                   refusal
//   acknowledgement "data received successfully!" after each node frame
//
// The node's sizes are never trusted: a frame is checked against a cap the
// client sets from what it asked for before anything is allocated, and the
// zstd frame must be exactly one frame whose own content size is the raw
// size the header announced.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::remote {

inline constexpr size_t kFrameHeaderSize = 16;
inline constexpr size_t kChunkSize = 1024;        // bytes per socket write or read of a frame body
inline constexpr size_t kReplyBufferSize = 1024;  // the longest reply
inline constexpr size_t kClaimBufferSize = 256;   // the longest claim answer looked at
inline constexpr std::string_view kAcknowledgement = "data received successfully!";
inline constexpr std::string_view kClaimGranted = "LOCKED";
inline constexpr std::string_view kReplyKeywords[] = {"successfully", "Sample"};
// The longest AOV name the client accepts from a node.
inline constexpr uint64_t kMaxAovNameLength = 4096;
// How many bytes past a reply's text are looked at to find where a frame
// that follows it starts (its 16-byte header and the 4-byte zstd magic).
inline constexpr size_t kFrameProbeSize = kFrameHeaderSize + 4;

std::array<uint8_t, kFrameHeaderSize> EncodeFrameHeader(uint64_t rawSize, uint64_t compressedSize);
void DecodeFrameHeader(const uint8_t *header, uint64_t &rawSize, uint64_t &compressedSize);

// The whole frame for `payload`: header and one zstd frame at level 3.
// Empty when compression failed.
std::vector<uint8_t> EncodeFrame(const std::vector<uint8_t> &payload);

// The largest compressed size a frame of at most `maxRawSize` bytes may
// announce (zstd's bound for that input).
uint64_t MaxCompressedSize(uint64_t maxRawSize);

// Empty when a received header may be read on: raw size at most
// `maxRawSize`, compressed size at least a minimal zstd frame and at most
// MaxCompressedSize(maxRawSize). Otherwise what is wrong.
std::string CheckFrameHeader(uint64_t rawSize, uint64_t compressedSize, uint64_t maxRawSize);

// Decompresses a received frame body into `out` (exactly `rawSize` bytes).
// False, `out` empty and `error` set, unless the body is exactly one zstd
// frame whose content size is `rawSize` and that yields that many bytes.
bool DecodeFrameBody(const uint8_t *body, size_t size, uint64_t rawSize, std::vector<uint8_t> &out,
                     std::string &error);

// A reply is accepted when it is at most 1024 bytes long and holds one of
// the keywords (case matters).
bool ReplyAccepted(std::string_view reply);
bool ContainsReplyKeyword(std::string_view text);

// Bytes a reply may consist of: printable ASCII, tab, line feed, carriage
// return and bytes of multi-byte UTF-8 sequences. A frame header's size
// fields hold zero bytes, which are none of these.
bool IsReplyTextByte(uint8_t byte);

// Where a reply ends in the bytes received so far.
struct ReplyScan {
    size_t length = 0;     // bytes that belong to the reply (beyond 1024: too long)
    bool complete = false; // false: more bytes must be seen to decide
    bool noFrame = false;  // non-text bytes follow the text, but no frame starts among them
};
// The most text bytes a scan looks at: one more than the longest reply
// followed by the 7 header bytes that can look like text, so that a reply
// that runs past its limit is always seen to.
inline constexpr size_t kReplyScanLimit = kReplyBufferSize + 8;
// `bytes` are the first `size` queued bytes. When non-text bytes follow the
// reply's text, a frame follows and starts where its header is followed by
// the zstd magic (at most 7 header bytes can look like text); once enough
// bytes are seen to tell, the reply ends there, and where no candidate
// start is followed by the magic the bytes are no frame (every frame's body
// starts with it) and `noFrame` is set. When everything seen is text, the
// scan is complete only at kReplyScanLimit bytes.
ReplyScan ScanReply(const uint8_t *bytes, size_t size);

// When a reply that is to be followed by a second one holds two keyword
// occurrences, the node's two replies have arrived merged: the first ends
// right after its first keyword. Returns the first reply's length.
size_t SplitMergedReplies(std::string_view text);

// Short size text for the log: whole MB (1,048,576 bytes), else whole KB
// (1024 bytes), else bytes; "12MB", "1KB", "1023B".
std::string format_size(uint64_t bytes);

} // namespace orvane::remote
