#include "RenderCore/Internal/Remote/RemoteFrame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvane::remote {
namespace {

std::vector<uint8_t> Bytes(const std::string &text) { return {text.begin(), text.end()}; }

std::vector<uint8_t> Body(const std::vector<uint8_t> &frame) { return {frame.begin() + 16, frame.end()}; }

TEST(RemoteFrame, HeaderIsTwoLittleEndianSizes) {
    const auto header = EncodeFrameHeader(0x0102030405060708ull, 0x1122ull);
    const std::array<uint8_t, 16> expected = {8, 7, 6, 5, 4, 3, 2, 1, 0x22, 0x11, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(header, expected);
    uint64_t raw = 0, compressed = 0;
    DecodeFrameHeader(header.data(), raw, compressed);
    EXPECT_EQ(raw, 0x0102030405060708ull);
    EXPECT_EQ(compressed, 0x1122ull);
}

TEST(RemoteFrame, FrameIsHeaderAndOneZstdFrame) {
    std::vector<uint8_t> payload;
    for (int i = 0; i < 5000; ++i) payload.push_back(static_cast<uint8_t>(i * 7 % 13));
    for (const auto &p : {payload, std::vector<uint8_t>{}}) {
        const std::vector<uint8_t> frame = EncodeFrame(p);
        ASSERT_GT(frame.size(), 16u);
        uint64_t raw = 0, compressed = 0;
        DecodeFrameHeader(frame.data(), raw, compressed);
        EXPECT_EQ(raw, p.size());
        EXPECT_EQ(compressed, frame.size() - 16);
        const std::vector<uint8_t> magic = {0x28, 0xB5, 0x2F, 0xFD};
        EXPECT_TRUE(std::equal(magic.begin(), magic.end(), frame.begin() + 16));
        std::vector<uint8_t> back;
        std::string error;
        EXPECT_TRUE(DecodeFrameBody(frame.data() + 16, frame.size() - 16, raw, back, error)) << error;
        EXPECT_EQ(back, p);
        EXPECT_TRUE(CheckFrameHeader(raw, compressed, p.size()).empty());
    }
}

TEST(RemoteFrame, HeaderChecksComeBeforeAnyAllocation) {
    struct Case {
        uint64_t raw, compressed, cap;
        bool ok;
    } cases[] = {
        {100, 50, 100, true},
        {0, 9, 0, true},
        {101, 50, 100, false},                   // more than asked for
        {uint64_t{1} << 62, 9, 100, false},     // absurd
        {10, 3, 100, false},                     // no zstd frame is that small
        {10, 1000000, 100, false},               // more than zstd can need for 10 bytes
        {10, UINT64_MAX, UINT64_MAX, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CheckFrameHeader(c.raw, c.compressed, c.cap).empty(), c.ok)
            << c.raw << " " << c.compressed << " " << c.cap;
}

TEST(RemoteFrame, BodyMustBeExactlyTheAnnouncedFrame) {
    const std::vector<uint8_t> payload = Bytes("eleven byte");
    const std::vector<uint8_t> body = Body(EncodeFrame(payload));
    std::vector<uint8_t> withTrailer = body;
    withTrailer.push_back(0);
    std::vector<uint8_t> twoFrames = body;
    twoFrames.insert(twoFrames.end(), body.begin(), body.end());
    const std::vector<uint8_t> truncated(body.begin(), body.end() - 2);
    const std::vector<uint8_t> notZstd = Bytes("definitely not zstd");
    struct Case {
        const char *name;
        std::vector<uint8_t> body;
        uint64_t raw;
        bool ok;
    } cases[] = {
        {"as sent", body, 11, true},
        {"header announces less than the frame holds", body, 10, false},
        {"header announces more than the frame holds", body, 12, false},
        {"a byte after the frame", withTrailer, 11, false},
        {"two frames", twoFrames, 11, false},
        {"cut short", truncated, 11, false},
        {"not zstd", notZstd, 11, false},
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> out = {1, 2, 3};
        std::string error;
        EXPECT_EQ(DecodeFrameBody(c.body.data(), c.body.size(), c.raw, out, error), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(out, payload);
        } else {
            EXPECT_TRUE(out.empty()) << c.name;
            EXPECT_FALSE(error.empty()) << c.name;
        }
    }
}

TEST(RemoteFrame, ReplyAcceptance) {
    struct Case {
        std::string reply;
        bool accepted;
    } cases[] = {
        {"data received successfully!", true},
        {"Sample 4 done", true},
        {"scene file save successfully", true},
        {"sample done", false},
        {"SUCCESSFULLY", false},
        {"error: out of memory", false},
        {"", false},
        // No length makes a reply a success: a long error is an error.
        {std::string(1024, 'x'), false},
        {"render failed: " + std::string(1100, 'x'), false},
        {std::string(1018, 'x') + "Sample", true},
        {std::string(1019, 'x') + "Sample", false}, // past the 1024 bytes a reply holds
    };
    for (const Case &c : cases) EXPECT_EQ(ReplyAccepted(c.reply), c.accepted) << c.reply.substr(0, 40);
}

TEST(RemoteFrame, SizeText) {
    struct Case {
        uint64_t bytes;
        const char *text;
    } cases[] = {{0, "0B"},           {1023, "1023B"},     {1024, "1KB"},
                 {1048575, "1023KB"}, {1048576, "1MB"},    {12u * 1048576 + 5, "12MB"}};
    for (const Case &c : cases) EXPECT_EQ(format_size(c.bytes), c.text) << c.bytes;
}

// A reply followed by the frame of an AOV name: where the reply ends.
std::vector<uint8_t> ReplyThenNameFrame(const std::string &reply, const std::string &name) {
    std::string record(8, '\0'); // the name's u64 length, then its bytes
    record[0] = static_cast<char>(name.size());
    const std::vector<uint8_t> payload = Bytes(record + name);
    std::vector<uint8_t> bytes = Bytes(reply);
    const std::vector<uint8_t> frame = EncodeFrame(payload);
    bytes.insert(bytes.end(), frame.begin(), frame.end());
    return bytes;
}

TEST(RemoteFrame, ReplyEndsWhereAFrameStarts) {
    // Raw size 10 is a line feed, which a reply may hold; no zstd frame
    // follows the header, so nothing tells whether the line feed is the
    // reply's or the header's.
    std::vector<uint8_t> headerAlone = Bytes("Sample done");
    const auto header = EncodeFrameHeader(10, uint64_t{1} << 40);
    headerAlone.insert(headerAlone.end(), header.begin(), header.end());
    headerAlone.resize(headerAlone.size() + 8, 0);
    struct Case {
        const char *name;
        std::vector<uint8_t> bytes;
        size_t length;
        bool complete;
        bool noFrame;
    } cases[] = {
        {"text only: the caller waits for more", Bytes("saved successfully"), 18, false, false},
        {"frame header with a non-text first byte", ReplyThenNameFrame("Sample done", "beauty"), 11, true, false},
        // raw size 38 is '&': the header's first byte looks like text
        {"frame header with a text first byte", ReplyThenNameFrame("Sample done", std::string(30, 'n')), 11, true,
         false},
        {"frame right at the start", ReplyThenNameFrame("", "albedo"), 0, true, false},
        {"a header without a zstd frame", headerAlone, 12, true, true},
        {"a byte that is no text", Bytes(std::string("Sample done\0", 12) + std::string(24, 'x')), 11, true, true},
    };
    for (const Case &c : cases) {
        const ReplyScan scan = ScanReply(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(scan.length, c.length) << c.name;
        EXPECT_EQ(scan.complete, c.complete) << c.name;
        EXPECT_EQ(scan.noFrame, c.noFrame) << c.name;
    }
    // Too few bytes of the header to tell yet.
    const std::vector<uint8_t> partial = ReplyThenNameFrame("Sample done", std::string(30, 'n'));
    EXPECT_FALSE(ScanReply(partial.data(), 11 + 10).complete);
    // The longest reply is 1024 bytes: text beyond it and beyond the 7 bytes
    // of a header that can look like text ends the scan, too long a reply.
    const std::vector<uint8_t> longText(1500, 'y');
    const ReplyScan full = ScanReply(longText.data(), longText.size());
    EXPECT_EQ(full.length, kReplyScanLimit);
    EXPECT_GT(full.length, kReplyBufferSize);
    EXPECT_TRUE(full.complete);
    // A reply of exactly 1024 bytes, whose frame's first 7 header bytes look
    // like text, still ends where the frame starts.
    std::vector<uint8_t> longest = ReplyThenNameFrame(std::string(1024, 'y'), std::string(30, 'n'));
    std::fill(longest.begin() + 1025, longest.begin() + 1031, uint8_t{'n'}); // raw size 0x6e6e6e6e6e6e26
    const ReplyScan atLimit = ScanReply(longest.data(), longest.size());
    EXPECT_EQ(atLimit.length, 1024u);
    EXPECT_TRUE(atLimit.complete);
    EXPECT_FALSE(atLimit.noFrame);
}

TEST(RemoteFrame, MergedRepliesAreToldApart) {
    EXPECT_EQ(SplitMergedReplies("render_settings file save successfullySample done"), 38u);
    EXPECT_EQ(SplitMergedReplies("saved successfully!"), 19u);
    EXPECT_EQ(SplitMergedReplies("nothing to see"), 14u);
}

} // namespace
} // namespace orvane::remote
