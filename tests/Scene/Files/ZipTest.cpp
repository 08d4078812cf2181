/*
 * Sends bytes through the zstd wrapper and back, in memory and on disk, then hands it frames whose
 * headers were rewritten by hand. The rewriting works on fixed byte offsets, so SmallFrame first
 * confirms the layout those offsets rely on, and Announcing reuses its blocks behind a different
 * size. A refusal in memory arrives as a result with an error text and no bytes. On disk, with
 * read's second argument false, it arrives as an empty vector and a message on stdout, which is
 * why those tests capture stdout.
 */
#include "Scene/Files/Zip.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace orvane {
namespace {

using ::testing::HasSubstr;

// Deterministic bytes, so a failure repeats exactly. The cast keeps the low byte: index 8 gives
// 248 ^ 1 = 249. The pattern repeats after 2048 bytes, which leaves long payloads compressible.
std::vector<uint8_t> Payload(size_t n) {
    std::vector<uint8_t> p(n);
    for (size_t i = 0; i < n; ++i) p[i] = static_cast<uint8_t>((i * 31) ^ (i >> 3));
    return p;
}

// zstd frames as ZSTD_compress writes them for inputs under 256 bytes:
// magic (4 bytes), a frame header descriptor 0x20 (single segment, no
// checksum, no dictionary) and the content size in one byte, then blocks.
constexpr size_t kSmallHeader = 6;

// The payload must stay under 256 bytes, since its size is compared with the single byte at offset
// 5. The 3 added to the header length is the size of one zstd block header, the least that can
// follow.
std::vector<uint8_t> SmallFrame(const std::vector<uint8_t> &payload) {
    std::vector<uint8_t> frame = zip::send_compression_buffer(payload.data(), payload.size());
    EXPECT_GE(frame.size(), kSmallHeader + 3);
    EXPECT_EQ(frame[4], 0x20) << "unexpected frame header layout";
    EXPECT_EQ(frame[5], payload.size());
    return frame;
}

// The same blocks behind a header announcing `size` in an 8-byte field.
std::vector<uint8_t> Announcing(const std::vector<uint8_t> &small, uint64_t size) {
    std::vector<uint8_t> frame(small.begin(), small.begin() + 4);
    // In bits 1110 0000: the top two select the 8-byte size field and the next one marks a single
    // segment, so no window byte comes between descriptor and size.
    frame.push_back(0xE0); // 8-byte content size, single segment
    // Least significant byte first, as zstd stores it: 2^30 becomes 00 00 00 40 00 00 00 00.
    for (int i = 0; i < 8; ++i) frame.push_back(static_cast<uint8_t>(size >> (8 * i)));
    frame.insert(frame.end(), small.begin() + kSmallHeader, small.end());
    return frame;
}

TEST(Zip, BufferRoundTrip) {
    // 300000 bytes exceed zstd's 128 KiB block limit, so the largest case spans several blocks
    // while the other two fit in one.
    for (size_t n : {size_t{1}, size_t{100}, size_t{300000}}) {
        const std::vector<uint8_t> payload = Payload(n);
        const std::vector<uint8_t> frame = zip::send_compression_buffer(payload.data(), payload.size());
        const zip::DecompressResult back = zip::decompress_buffer(frame.data(), frame.size(), n);
        ASSERT_TRUE(back.ok()) << back.error;
        EXPECT_EQ(back.bytes, payload);
    }
    // A null pointer is accepted with length 0, and the result still carries a frame header.
    // Decompressing that same frame is refused in the table below.
    const std::vector<uint8_t> empty = zip::send_compression_buffer(nullptr, 0);
    EXPECT_FALSE(empty.empty());
}

// A frame whose announced size is not what it holds is refused, and a large
// announced size is never allocated on trust.
TEST(Zip, LyingFramesAreRefused) {
    const std::vector<uint8_t> payload = Payload(100);
    const std::vector<uint8_t> frame = SmallFrame(payload);
    std::vector<uint8_t> larger = frame, smaller = frame;
    // Offset 5 is the one-byte content size. The blocks still hold 100 bytes, so only the
    // announcement changes.
    larger[5] = 150;
    smaller[5] = 50;
    std::vector<uint8_t> unknown(frame.begin(), frame.begin() + 4);
    unknown.push_back(0x00); // no content size, a window descriptor follows
    unknown.push_back(0x00); // 1 KiB window
    unknown.insert(unknown.end(), frame.begin() + kSmallHeader, frame.end());
    std::vector<uint8_t> damaged = frame;
    // Bits 1 and 2 of a block header's first byte hold the block type. Setting both gives type 3
    // and leaves the last-block flag in bit 0 and the block size as they were.
    damaged[kSmallHeader] |= 0x06; // the first block's type becomes "reserved"
    // The header stays whole, but the block now claims more bytes than remain.
    std::vector<uint8_t> truncated(frame.begin(), frame.end() - 10);
    const struct {
        const char *what;
        std::vector<uint8_t> frame;
        uint64_t expected, cap;
        const char *problem;
    } cases[] = {
        // Refused by the block bound (raw block) or by zstd (compressed block).
        {"announces more than it holds", larger, zip::kAnySize, zip::kDefaultMaxDecompressedSize, ""},
        {"announces less than it holds", smaller, zip::kAnySize, zip::kDefaultMaxDecompressedSize,
         "ZSTD decompression failed"},
        {"announces 1 GiB behind 100 bytes", Announcing(frame, uint64_t{1} << 30), zip::kAnySize,
         zip::kDefaultMaxDecompressedSize, "its blocks hold at most"},
        {"announces 2^60", Announcing(frame, uint64_t{1} << 60), zip::kAnySize, zip::kDefaultMaxDecompressedSize,
         "more than the limit"},
        {"above the caller's cap", frame, zip::kAnySize, 99, "more than the limit"},
        {"not the size the peer announced", frame, 101, zip::kDefaultMaxDecompressedSize, "were expected"},
        {"no content size", unknown, zip::kAnySize, zip::kDefaultMaxDecompressedSize,
         "Error: Unable to determine decompressed size."},
        {"damaged block header", damaged, zip::kAnySize, zip::kDefaultMaxDecompressedSize, "damaged"},
        {"truncated", truncated, zip::kAnySize, zip::kDefaultMaxDecompressedSize, "damaged"},
        {"empty frame", zip::send_compression_buffer(nullptr, 0), zip::kAnySize, zip::kDefaultMaxDecompressedSize,
         "Unable to determine"},
        {"not a frame", std::vector<uint8_t>(20, 0x55), zip::kAnySize, zip::kDefaultMaxDecompressedSize,
         "Unable to determine"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const zip::DecompressResult r = zip::decompress_buffer(c.frame.data(), c.frame.size(), c.expected, c.cap);
        EXPECT_FALSE(r.ok());
        // A refusal must not hand back partly decoded bytes along with the error.
        EXPECT_TRUE(r.bytes.empty());
        EXPECT_THAT(r.error, HasSubstr(c.problem));
    }
    // The same 100-byte frame is refused above with a cap of 99 and with an expected size of 101,
    // so this pins both limits to the exact byte.
    EXPECT_TRUE(zip::decompress_buffer(frame.data(), frame.size(), 100, 100).ok()) << "the cap is inclusive";
}

// Gives the file tests a temporary directory named after the process id, so test processes running
// side by side do not share files. TearDown deletes it with everything inside.
class ZipFiles : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("orvane_zip_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string Path(const std::string &file) const { return (dir / file).string(); }
    std::filesystem::path dir;
};

TEST_F(ZipFiles, WriteAndRead) {
    const std::vector<uint8_t> payload = Payload(5000);
    const std::string path = Path("data.zst");
    zip::write(path, payload.data(), payload.size());
    EXPECT_EQ(zip::read(path, true), payload);

    ::testing::internal::CaptureStdout();
    // No file has this name either, but the message looked for below is the one about the ending.
    EXPECT_TRUE(zip::read(path + ".bak", false).empty());
    EXPECT_TRUE(zip::read(Path("missing.zst"), false).empty());
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_THAT(out, HasSubstr("Filename must end with .zst"));
    EXPECT_THAT(out, HasSubstr("Failed to open file: " + Path("missing.zst")));
}

TEST_F(ZipFiles, LyingFileIsRefused) {
    // Announces 8 GiB for 100 bytes of data. The expected message is the block bound, not the
    // limit that answers 2^60 in memory.
    const std::vector<uint8_t> frame = Announcing(SmallFrame(Payload(100)), uint64_t{1} << 33);
    const std::string path = Path("lying.zst");
    {
        // The inner scope closes the stream, so the bytes are on disk before read opens the file.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char *>(frame.data()), static_cast<std::streamsize>(frame.size()));
    }
    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(zip::read(path, false).empty());
    EXPECT_THAT(::testing::internal::GetCapturedStdout(), HasSubstr("its blocks hold at most"));
}

} // namespace
} // namespace orvane
