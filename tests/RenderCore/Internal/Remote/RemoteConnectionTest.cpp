#include "RenderCore/Internal/Remote/RemoteConnection.h"

#include "RenderCore/Support/RemoteFakeNode.h"

#include <gtest/gtest.h>

#include <thread>

namespace orvane::remote {
namespace {

using namespace std::chrono_literals;
using test::FakeNode;
using test::NodeLink;

RemoteOptions Short() {
    RemoteOptions options;
    options.connectTimeout = 500ms;
    options.claimTimeout = 200ms;
    options.ioTimeout = 200ms;
    options.renderTimeout = 200ms;
    options.replyQuiet = 80ms;
    return options;
}

// A connection of the client to `node`.
struct Client {
    explicit Client(const FakeNode &node, RemoteOptions options = Short()) : connection{options} {
        std::string error;
        connection.Attach(net::TcpSocket::Connect("127.0.0.1", node.port, options.connectTimeout, error));
        EXPECT_TRUE(connection.IsOpen()) << error;
    }
    RemoteConnection connection;
};

std::vector<uint8_t> Bytes(const std::string &text) { return {text.begin(), text.end()}; }

// ---- claim ----

TEST(RemoteConnection, ClaimIsGrantedOnlyByExactlyLocked) {
    struct Case {
        const char *name;
        std::vector<std::string> pieces; // sent with short pauses between them
        bool closeAfter;
        bool granted;
    } cases[] = {
        {"LOCKED", {"LOCKED"}, false, true},
        {"LOCKED in two segments", {"LOC", "KED"}, false, true},
        {"LOCKED and a line feed", {"LOCKED\n"}, false, false},
        {"LOCKED, then a line feed later", {"LOCKED", "\n"}, false, false},
        {"lower case", {"locked"}, false, false},
        {"busy", {"BUSY"}, false, false},
        {"closed without answer", {}, true, false},
        {"silent", {}, false, false},
    };
    for (const Case &c : cases) {
        std::string claimed;
        FakeNode node{[&](NodeLink &link, int) {
            claimed = link.ReadClaim();
            for (const std::string &piece : c.pieces) {
                link.Send(piece);
                std::this_thread::sleep_for(2ms);
            }
            if (c.closeAfter) link.Close();
            else link.ClosedByClient();
        }};
        test::RemoteLogCapture log;
        {
            // The pieces are 2 ms apart; a settle time well above that keeps
            // a loaded machine from splitting "LOCKED" and its line feed.
            RemoteOptions options = Short();
            options.replySettle = 100ms;
            Client client{node, options};
            EXPECT_EQ(client.connection.Claim("abc123"), c.granted) << c.name;
            if (c.closeAfter) {
                EXPECT_TRUE(log.Has("no response to CLAIM, node may have disconnected")) << log.Text();
            }
        }
        EXPECT_EQ(node.Join(), "") << c.name;
        EXPECT_EQ(claimed, "abc123") << c.name;
    }
}

// ---- replies ----

TEST(RemoteConnection, RepliesAreReadUntilComplete) {
    struct Case {
        const char *name;
        std::vector<std::string> pieces;
        std::vector<std::string> replies; // expected, one ReadReply each
        bool secondFollows;
    } cases[] = {
        {"one segment", {"scene file save successfully"}, {"scene file save successfully"}, false},
        {"split inside the keyword", {"data received succ", "essfully"}, {"data received successfully"}, false},
        {"split without keyword", {"error: out ", "of memory"}, {"error: out of memory"}, false},
        {"two replies merged", {"render_settings file save successfullySample 4 done"},
         {"render_settings file save successfully", "Sample 4 done"}, true},
        {"two replies apart", {"settings ok successfully", "Sample done"}, {"settings ok successfully", "Sample done"},
         true},
        {"the longest reply", {std::string(1018, 'z') + "Sample"}, {std::string(1018, 'z') + "Sample"}, false},
    };
    for (const Case &c : cases) {
        FakeNode node{[&](NodeLink &link, int) {
            for (const std::string &piece : c.pieces) {
                link.Send(piece);
                std::this_thread::sleep_for(20ms);
            }
            link.ClosedByClient();
        }};
        {
            Client client{node};
            for (size_t i = 0; i < c.replies.size(); ++i) {
                const auto next = c.secondFollows && i == 0 ? RemoteConnection::AfterReply::Reply
                                                            : RemoteConnection::AfterReply::Nothing;
                std::string error;
                const auto reply = client.connection.ReadReply(500ms, error, next);
                ASSERT_TRUE(reply.has_value()) << c.name << ": " << error;
                EXPECT_EQ(*reply, c.replies[i]) << c.name;
            }
        }
        EXPECT_EQ(node.Join(), "") << c.name;
    }
}

TEST(RemoteConnection, ReplyMergedWithAFrameLeavesTheFrameWhole) {
    const std::vector<uint8_t> name = Bytes(std::string("\x1e\0\0\0\0\0\0\0", 8) + std::string(30, 'n'));
    for (const bool oneSegment : {true, false}) {
        FakeNode node{[&](NodeLink &link, int) {
            if (oneSegment) {
                link.Send("Sample done" + NodeLink::FrameBytes(name));
            } else {
                const std::string frame = NodeLink::FrameBytes(name);
                link.Send("Sample done" + frame.substr(0, 1)); // the header's first byte is '&', text-like
                std::this_thread::sleep_for(20ms);
                link.Send(frame.substr(1));
            }
            link.ExpectAck();
            link.ClosedByClient();
        }};
        {
            Client client{node};
            std::string error;
            EXPECT_EQ(client.connection.ReadReply(500ms, error, RemoteConnection::AfterReply::Frame).value_or("none"),
                      "Sample done");
            const auto payload = client.connection.ReceiveFrame(8 + 4096, error);
            ASSERT_TRUE(payload.has_value()) << error;
            EXPECT_EQ(*payload, name);
        }
        EXPECT_EQ(node.Join(), "");
    }
}

TEST(RemoteConnection, NoReplyFails) {
    for (const bool close : {false, true}) {
        FakeNode node{[&](NodeLink &link, int) {
            if (close) link.Close();
            else link.ClosedByClient();
        }};
        test::RemoteLogCapture log;
        {
            Client client{node};
            std::string error;
            EXPECT_FALSE(client.connection.ReadReply(150ms, error).has_value());
            EXPECT_EQ(error, close ? "no reply: the node closed the connection" : "no reply within 150 ms");
            EXPECT_FALSE(client.connection.IsOpen()); // marked broken
        }
        EXPECT_EQ(node.Join(), "");
        EXPECT_EQ(log.Text(), "") << "the caller writes the one line of the failure";
    }
}

// Bytes that cannot be a reply of at most 1024 bytes and what follows it.
TEST(RemoteConnection, MalformedRepliesFailWithTheirText) {
    std::string headerAlone = "Sample done" + NodeLink::Header(10, uint64_t{1} << 40) + std::string(8, '\0');
    struct Case {
        const char *name;
        std::string bytes;
        RemoteConnection::AfterReply next;
        std::string error;
    } cases[] = {
        {"a long error", "render failed: " + std::string(1100, 'x'), RemoteConnection::AfterReply::Nothing,
         "the node's reply runs past the 1024 bytes a reply may hold: \"render failed: " + std::string(105, 'x') +
             "...\""},
        {"a long error before a frame", "render failed: " + std::string(1100, 'x'),
         RemoteConnection::AfterReply::Frame, "the node's reply runs past the 1024 bytes"},
        {"a success word past the limit", std::string(1030, 'x') + "Sample", RemoteConnection::AfterReply::Nothing,
         "the node's reply runs past the 1024 bytes"},
        {"a frame header that no zstd frame follows", headerAlone, RemoteConnection::AfterReply::Frame,
         "the node's reply \"Sample done\\n\" is followed by 23 bytes that do not start a frame"},
    };
    for (const Case &c : cases) {
        FakeNode node{[&](NodeLink &link, int) {
            link.Send(c.bytes);
            link.ClosedByClient();
        }};
        test::RemoteLogCapture log;
        {
            Client client{node};
            std::string error;
            EXPECT_FALSE(client.connection.ReadReply(500ms, error, c.next).has_value()) << c.name;
            EXPECT_EQ(error.substr(0, c.error.size()), c.error) << c.name;
            EXPECT_FALSE(client.connection.IsOpen()) << c.name;
        }
        EXPECT_EQ(node.Join(), "") << c.name;
        EXPECT_EQ(log.Text(), "") << c.name;
    }
}

// ---- frames ----

TEST(RemoteConnection, SentFrameIsSizesThenOneZstdFrame) {
    std::vector<uint8_t> payload(100000);
    uint32_t x = 12345;
    for (auto &b : payload) b = static_cast<uint8_t>((x = x * 1664525u + 1013904223u) >> 24); // poorly compressible
    NodeLink::Frame frame;
    FakeNode node{[&](NodeLink &link, int) {
        frame = link.ReadFrame();
        link.ClosedByClient();
    }};
    test::RemoteLogCapture log;
    {
        Client client{node};
        EXPECT_TRUE(client.connection.SendFrame(payload));
    }
    EXPECT_EQ(node.Join(), "");
    EXPECT_EQ(frame.payload, payload);
    const auto expectedHeader = EncodeFrameHeader(payload.size(), frame.body.size());
    EXPECT_EQ(frame.header, expectedHeader);
    EXPECT_TRUE(log.Has("[remote] sent 97KB -> ")) << log.Text();
}

// A node frame and what the node sees afterwards.
struct ReceiveCase {
    const char *name;
    std::string bytes;     // what the node sends
    bool closeAfter;       // the node drops the connection after sending
    bool received;         // the client gets the payload
    bool acknowledged;     // the node gets "data received successfully!"
    std::string error;     // what the client is told went wrong
};

TEST(RemoteConnection, ReceivedFramesAreCheckedBeforeUse) {
    const std::vector<uint8_t> payload = Bytes("twelve bytes");
    const std::string good = NodeLink::FrameBytes(payload);
    const std::string body = good.substr(16);
    const ReceiveCase cases[] = {
        {"as sent", good, false, true, true, ""},
        {"raw size beyond the cap", NodeLink::Header(uint64_t{1} << 60, body.size()) + body, false, false, false,
         "the node announced 1152921504606846976 bytes, more than the 64 expected at most"},
        {"compressed size beyond the cap", NodeLink::Header(12, uint64_t{1} << 40), false, false, false,
         "the node announced 1099511627776 compressed bytes for 12 bytes, more than zstd can need"},
        {"zstd content differs from the header", NodeLink::Header(11, body.size()) + body, false, false, true,
         "decompression failed: the zstd frame holds 12 bytes, the header announced 11"},
        {"dropped mid-frame", good.substr(0, good.size() - 5), true, false, false,
         "the node closed the connection (0 of the " + std::to_string(body.size()) + " bytes the frame announced)"},
        {"dropped inside the header", good.substr(0, 9), true, false, false,
         "the node closed the connection (before the frame's header was whole)"},
        {"silent after the header", good.substr(0, 16), false, false, false,
         "receive timed out after 200 ms (0 of the"},
    };
    for (const ReceiveCase &c : cases) {
        bool acked = false;
        FakeNode node{[&](NodeLink &link, int) {
            link.Send(c.bytes);
            if (c.closeAfter) {
                link.Close();
                return;
            }
            const std::string seen = link.TakeUntilQuiet(300ms);
            acked = seen == kAcknowledgement;
            if (!seen.empty() && !acked) throw test::NodeError("node: unexpected bytes '" + seen + "'");
            link.ClosedByClient();
        }};
        test::RemoteLogCapture log;
        {
            Client client{node};
            std::string error;
            const auto got = client.connection.ReceiveFrame(64, error);
            EXPECT_EQ(got.has_value(), c.received) << c.name;
            if (got) {
                EXPECT_EQ(*got, payload) << c.name;
            }
            EXPECT_EQ(error.substr(0, c.error.size()), c.error) << c.name << ": " << error;
            EXPECT_EQ(error.empty(), c.received) << c.name;
            EXPECT_EQ(client.connection.IsOpen(), c.received) << c.name;
        }
        EXPECT_FALSE(log.Has("error")) << c.name << ": " << log.Text();
        EXPECT_EQ(node.Join(), "") << c.name;
        EXPECT_EQ(acked, c.acknowledged) << c.name;
    }
}

TEST(RemoteConnection, HeartbeatsNeverLandInsideAFrame) {
    std::vector<uint8_t> payload(60000);
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i * 2654435761u >> 13);
    int frames = 0, heartbeats = 0;
    FakeNode node{[&](NodeLink &link, int) {
        while (frames < 3) {
            heartbeats += link.StripHeartbeats("1", 500ms);
            if (link.ReadFrame().payload != payload) throw test::NodeError("node: frame damaged");
            ++frames;
        }
        heartbeats += link.StripHeartbeats("1", 300ms);
        link.ClosedByClient();
    }};
    {
        Client client{node};
        std::atomic<bool> run{true};
        std::thread beat{[&] {
            std::string error;
            while (run) client.connection.SendText("HB:1", error);
        }};
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(client.connection.SendFrame(payload));
        std::this_thread::sleep_for(5ms);
        run = false;
        beat.join();
    }
    EXPECT_EQ(node.Join(), "");
    EXPECT_EQ(frames, 3);
    EXPECT_GT(heartbeats, 0);
}

} // namespace
} // namespace orvane::remote
