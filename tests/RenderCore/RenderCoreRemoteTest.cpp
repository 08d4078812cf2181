/*
 * Runs RenderCoreRemote against scripted nodes over local connections and checks both ends of the
 * exchange. A FakeNode's script plays the node in protocol order: it grants the claim, answers the
 * scene, the AOV list and the settings, reports the frame rendered, and for a "sync" frame sends a
 * name and an image per AOV, each acknowledged. The script runs on a thread of its own, so what it
 * records is read only after Join. Destroying the core must come before Join, because the close is
 * what ends a script waiting in ClosedByClient. Join returns an empty string when the script ran
 * through.
 */
#include "RenderCore/RenderCoreRemote.h"

#include "Internal/Utility/FileUtils.h"
#include "RenderCore/Support/RemoteFakeNode.h"
#include "RenderCore/Support/RenderCoreFixture.h"
#include "Scene/Mesh.h"
#include "Scene/Scene.h"
#include "Scene/Files/SceneDescription.h"
#include "Scene/Support/SurfaceMeasures.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>

namespace orvane::test {
namespace {

using namespace std::chrono_literals;

using Image = std::vector<float>;

// ---- the node's side of the exchanges ----

std::string Grant(NodeLink &link) {
    // The claim carries the client's id, which the script needs later to recognize that client's
    // heartbeats. The answer has to be exactly "LOCKED"; with so much as a line feed added it
    // counts as a refusal.
    const std::string id = link.ReadClaim();
    link.Send("LOCKED");
    return id;
}

// Reads the scene frame (after any heartbeats) and answers it.
NodeLink::Frame ServeScene(NodeLink &link, const std::string &id,
                           const std::string &reply = "scene file save successfully") {
    // Heartbeats share the connection with the frames. Any still in front of the scene have to be
    // taken off first, or ReadFrame would take their bytes for a frame header.
    link.StripHeartbeats(id, 500ms);
    NodeLink::Frame frame = link.ReadFrame();
    link.Send(reply);
    return frame;
}

// What the client asked for in one frame, as the node decoded it, so that a test can compare it
// with what was set on the core.
struct FrameRequest {
    std::vector<std::string> aovs;
    // Empty until a settings frame has been read and decoded, so a test can tell a request that
    // was not served from one with default settings.
    std::optional<RenderSettingsRecord> settings;
};

// Record is deduced from the function pointer. A lambda does not convert during deduction, so a
// caller has to turn it into a pointer first with a leading +.
template <typename Record>
Record Parse(std::vector<uint8_t> payload, Record (*reader)(std::shared_ptr<IDataStream>)) {
    return reader(std::make_shared<MemoryDataStream>(payload));
}

// Goes through the client library's own serializer, so the fake node cannot drift from the format
// the client reads.
std::vector<uint8_t> NamePayload(const std::string &name) {
    return RenderCoreRemote::serialize_data([&](auto s) { SceneDescription::SerializeAov(name, s); });
}
// The payload is an 8-byte count followed by the floats: 16 floats make 8 + 64 = 72 bytes. The
// size limits in the expected error messages below follow from this.
std::vector<uint8_t> ImagePayload(const Image &image) {
    return RenderCoreRemote::serialize_data([&](auto s) { SceneDescription::SerializeImageBuffer(image, s); });
}

// Reads the AOV list and the settings of one frame and answers both, then
// reports the frame rendered with `rendered`.
FrameRequest ServeFrameRequest(NodeLink &link, const std::string &id, const std::string &rendered = "Sample done") {
    FrameRequest request;
    // Heartbeats may still be running here, since a frame can be requested before any scene was
    // sent. Where they have already stopped there is nothing to take off.
    link.StripHeartbeats(id, 500ms);
    // The order is fixed: the AOV list first, then the settings. Each gets its own reply before
    // the next frame is read.
    request.aovs = Parse(link.ReadFrame().payload, &SceneDescription::DeserializeAovs);
    link.Send("aovs file save successfully");
    request.settings = Parse(link.ReadFrame().payload, &SceneDescription::DeserializeRenderSettingsRecord);
    link.Send("render_settings file save successfully");
    // Rendering. The pause is well past the client's reply settle (5 ms), so
    // that the two replies arrive apart as they do from a node that renders,
    // however late a loaded machine runs the client: where they arrive as one
    // text, the client cannot tell where the first ends.
    std::this_thread::sleep_for(60ms);
    // A test can pass an error text here, or a reply with further bytes attached, to play a node
    // whose rendering failed or whose stream is broken.
    link.Send(rendered);
    return request;
}

// Sends one AOV (name frame, then image frame), each acknowledged.
void SendAov(NodeLink &link, const std::string &name, const Image &image) {
    link.SendFrame(NamePayload(name));
    // The acknowledgement is awaited before the image goes out, so the script also checks that the
    // client confirms the name and the image separately.
    link.ExpectAck();
    link.SendFrame(ImagePayload(image));
    link.ExpectAck();
}

// The log's error lines: a failure is one line that says what happened.
std::vector<std::string> ErrorLines(RemoteLogCapture &log) {
    std::vector<std::string> lines;
    std::istringstream text{log.Text()};
    // Searching backwards from position 0 can match nowhere but at the start of the line. A line
    // that merely mentions an error further along is not collected.
    for (std::string line; std::getline(text, line);)
        if (line.rfind("error: ", 0) == 0) lines.push_back(line);
    return lines;
}

void ExpectOneErrorLine(RemoteLogCapture &log, const std::string &part, const std::string &name) {
    const std::vector<std::string> lines = ErrorLines(log);
    // Also guards the access to lines[0] below. A failed ASSERT leaves just this helper; the
    // calling test goes on with its next case.
    ASSERT_EQ(lines.size(), 1u) << name << ":\n" << log.Text();
    // "error: [remote] " is 16 characters long, so the line is compared up to the end of `part`.
    // What follows, such as a system's error text or a byte count, may vary.
    EXPECT_EQ(lines[0].substr(0, 16 + part.size()), "error: [remote] " + part) << name;
}

// Each element differs from its neighbours, so shifted or partly copied images show up, and
// different starts tell images apart: Ramp(16, 1) runs from 1 to 16, Ramp(16, 100) from 100 to
// 115. Floats hold these whole numbers exactly, so images can be compared for equality.
Image Ramp(size_t n, float start) {
    Image image(n);
    for (size_t i = 0; i < n; ++i) image[i] = start + static_cast<float>(i);
    return image;
}

// Sends the name of "beauty" and half the frame of its image of `floats`
// floats, then closes the connection: a node that dies mid-image.
void CloseInTheMiddleOfAnImage(NodeLink &link, size_t floats) {
    const std::string frame = NodeLink::FrameBytes(ImagePayload(Ramp(floats, 9.0f)));
    // The name is sent whole and acknowledged, so the break falls inside the image and the
    // client's error has to speak of the image.
    link.SendFrame(NamePayload("beauty"));
    link.ExpectAck();
    link.Send(frame.substr(0, frame.size() / 2));
    link.Close();
}

// ---- fixture ----

class RenderCoreRemoteTest : public RenderCoreTest {
protected:
    void SetUp() override {
        RenderCoreTest::SetUp();
        RenderCore::Initialize("", "cuda", -1);
        std::string error;
        // Port 0 lets the system choose a free port. The socket stays bound for the whole test and
        // is not read, so discovery aimed at it gets no answer and no other process can take the
        // port.
        silentDiscovery = net::UdpSocket::Bind("127.0.0.1", 0, error);
        ASSERT_TRUE(silentDiscovery.valid()) << error;
    }

    // Short waits, the node list beside the library (the fixture's folder),
    // and discovery aimed at a loopback port that never answers.
    RemoteOptions Options() const {
        // Several of these values reappear in expected messages: the 50 ms pause as "retrying in
        // 0.05s", and the 200 ms limits in "no response to CLAIM within 200 ms" and "receive timed
        // out after 200 ms". Changing one means changing the text too.
        RemoteOptions o;
        o.discoveryAddress = "127.0.0.1";
        o.discoveryPort = silentDiscovery.LocalPort();
        o.routeProbeAddress = "127.0.0.1";
        o.discoveryWindow = 150ms;
        o.discoveryReceiveTimeout = 50ms;
        o.discoveryPause = 20ms;
        o.nodeListPause = 50ms;
        // A node that refuses or ignores the claim is therefore contacted twice. The FakeNodes of
        // such tests are built for two connections to match.
        o.nodeListPasses = 2;
        o.reconnectAttempts = 1;
        o.connectTimeout = 500ms;
        o.claimTimeout = 200ms;
        o.ioTimeout = 200ms;
        o.renderTimeout = 500ms;
        o.replyQuiet = 50ms;
        return o;
    }
    // The list is read while a core connects, so it has to be written before the core is
    // constructed.
    void ListNodes(const std::string &text) { folder.Write("render_nodes.txt", text); }

    std::unique_ptr<RenderCoreRemote> Connect(const FakeNode &node, RemoteOptions options) {
        // The constructor already looks for a node and claims it, which is why the list comes
        // first and why the connection can be checked right after it.
        ListNodes(node.Address() + "\n");
        auto core = std::make_unique<RenderCoreRemote>(INTEGRATOR_MEGA_KERNEL, std::move(options));
        EXPECT_TRUE(core->IsConnected());
        return core;
    }
    std::unique_ptr<RenderCoreRemote> Connect(const FakeNode &node) { return Connect(node, Options()); }

    net::UdpSocket silentDiscovery;
    // Lives as long as the test and keeps collecting. In a test that loops over cases, lines of
    // earlier cases are still in it; a case that must count only its own lines opens a second
    // capture.
    RemoteLogCapture log;
};

// ---- claim ----

TEST_F(RenderCoreRemoteTest, ClaimGrantedByAListedNode) {
    // Declared before the node, whose thread writes to it through the reference the script
    // captured.
    std::string id;
    FakeNode node{[&](NodeLink &link, int) {
        id = Grant(link);
        // ClosedByClient reports whether the client really left. The exception ends the script and
        // comes back as the text that Join returns, which the test compares with the empty string.
        if (!link.ClosedByClient()) throw NodeError("node: expected the client to leave");
    }};
    auto core = Connect(node);
    EXPECT_EQ(core->GetState(), RenderCoreRemote::CONNECTED);
    core.reset(); // the node learns from the close that the client is gone
    EXPECT_EQ(node.Join(), "");
    EXPECT_FALSE(id.empty());
    EXPECT_TRUE(log.Has("[remote] using node list: " + folder.Path("render_nodes.txt") + "\n")) << log.Text();
    EXPECT_TRUE(log.Has("[remote] connected " + node.Address() + "\n"));
    EXPECT_TRUE(log.Has("[remote] node locked: " + node.Address() + " (listed in " + folder.Path("render_nodes.txt") +
                        ")\n"))
        << log.Text();
    // The warning about unencrypted sending belongs to nodes found by broadcast. Here the user has
    // named the node, so it must stay away.
    EXPECT_FALSE(log.Has("no node list")) << "a listed node needs no warning";
    EXPECT_TRUE(log.Has("[remote] disconnected\n"));
}

TEST_F(RenderCoreRemoteTest, BusyNodeIsSkippedForTheNext) {
    FakeNode busy{[&](NodeLink &link, int) {
        link.ReadClaim();
        link.Send("BUSY");
        // Keeps the connection open until the client closes it, so moving on to the next node is
        // the client's decision and not the result of a lost connection.
        link.ClosedByClient();
    }};
    std::string id;
    FakeNode free{[&](NodeLink &link, int) {
        id = Grant(link);
        link.ClosedByClient();
    }};
    // The comment line has to be skipped, and the busy node stands first, so the free one is
    // reached only if the client goes on after a refusal.
    ListNodes("# two nodes\n" + busy.Address() + "\n" + free.Address() + "\n");
    auto core = std::make_unique<RenderCoreRemote>(INTEGRATOR_MEGA_KERNEL, Options());
    EXPECT_TRUE(core->IsConnected());
    // Copied now because the core, and its id with it, is gone by the time the node's record may
    // be read.
    const std::string clientId = core->ClientId();
    core.reset();
    EXPECT_EQ(busy.Join(), "");
    EXPECT_EQ(free.Join(), "");
    // The node's thread writes `id` after its grant has gone out, so the id
    // is read once the node has been joined.
    EXPECT_EQ(clientId, id);
    EXPECT_TRUE(log.Has("[remote] node " + busy.Address() + " busy, trying next\n")) << log.Text();
}

TEST_F(RenderCoreRemoteTest, AllNodesBusyEndsAfterTheLastPass) {
    std::vector<std::string> ids;
    FakeNode busy{[&](NodeLink &link, int) {
        // The same script serves both connections, one per pass over the list, and collects the id
        // from each claim.
        ids.push_back(link.ReadClaim());
        link.Send("LOCKED\n"); // not exactly LOCKED: a refusal
        link.ClosedByClient();
    }, 2};
    ListNodes(busy.Address());
    RenderCoreRemote core{INTEGRATOR_MEGA_KERNEL, Options()};
    EXPECT_FALSE(core.IsConnected());
    EXPECT_EQ(core.GetState(), RenderCoreRemote::DISCONNECTED);
    EXPECT_EQ(busy.Join(), "");
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(ids[0], ids[1]); // one id per discover_and_connect
    EXPECT_EQ(log.Count("busy, trying next"), 2u);
    // Two passes have one pause between them. After the last pass the client gives up at once, so
    // the line must not appear a second time.
    EXPECT_EQ(log.Count("[remote] all nodes busy, retrying in 0.05s...\n"), 1u) << log.Text();
    EXPECT_TRUE(log.Has("unable to connect at construction time"));
}

TEST_F(RenderCoreRemoteTest, BadNodeListConnectsNothingAndThrowsNothing) {
    // "http" stands where the port number belongs. The list cannot be read, and the constructor
    // has to turn that into a logged error and a disconnected core instead of letting an exception
    // out.
    ListNodes("nodeA:http\n");
    RenderCoreRemote core{INTEGRATOR_MEGA_KERNEL, Options()};
    EXPECT_FALSE(core.IsConnected());
    EXPECT_TRUE(log.Has("error: [remote] connecting to a node failed: node list: no port number")) << log.Text();
    EXPECT_FALSE(core.FullyRebuild().success);
}

TEST_F(RenderCoreRemoteTest, SilentNodeIsNoClaim) {
    // Takes the claim and says nothing. The client has to give up after its claim timeout and
    // close the connection, which lets ClosedByClient return and makes room for the second pass.
    FakeNode silent{[&](NodeLink &link, int) {
        link.ReadClaim();
        link.ClosedByClient();
    }, 2};
    ListNodes(silent.Address());
    RenderCoreRemote core{INTEGRATOR_MEGA_KERNEL, Options()};
    EXPECT_FALSE(core.IsConnected());
    EXPECT_EQ(silent.Join(), "");
    EXPECT_TRUE(log.Has("no response to CLAIM within 200 ms")) << log.Text();
}

TEST_F(RenderCoreRemoteTest, DiscoveryWithoutANodeList) {
    std::string id;
    FakeNode node{[&](NodeLink &link, int) {
        id = Grant(link);
        link.ClosedByClient();
    }};
    FakeDiscoveryResponder responder{"here", 1};
    RemoteOptions options = Options();
    // Replaces the silent port from Options with one where a responder answers. No list was
    // written in this test, so discovery is the way the node is found.
    options.discoveryPort = responder.port;
    // The claim goes to the address that answered, but to this port, not to the port the answer
    // came from. The expected texts below tell the two apart.
    options.nodePort = node.port;
    auto core = std::make_unique<RenderCoreRemote>(INTEGRATOR_MEGA_KERNEL, options);
    EXPECT_TRUE(core->IsConnected());
    core.reset();
    responder.Join();
    EXPECT_EQ(node.Join(), "");
    EXPECT_FALSE(id.empty());
    // Which node receives the scene, and where it answered from.
    const std::string answered = "127.0.0.1:" + std::to_string(responder.port);
    EXPECT_TRUE(log.Has("[remote] found node: 127.0.0.1 (it answered from " + answered + ")\n")) << log.Text();
    const std::string nodeText = "127.0.0.1:" + std::to_string(node.port);
    EXPECT_TRUE(log.Has("[remote] node locked: " + nodeText + " (found by discovery: it answered from " + answered +
                        ")\n"))
        << log.Text();
    // Without a list, whatever answers the broadcast receives the scene. The user has to be told
    // that, with both the address used for sending and the one that answered.
    EXPECT_TRUE(log.Has("[remote] no node list: the scene, its settings and the images will go unencrypted to " +
                        nodeText + ", which answered the discovery broadcast from " + answered))
        << log.Text();
}

TEST_F(RenderCoreRemoteTest, NoNodeAnywhereFailsEveryCallQuietly) {
    RenderCoreRemote core{INTEGRATOR_MEGA_KERNEL, Options()};
    EXPECT_FALSE(core.IsConnected());
    EXPECT_EQ(core.GetState(), RenderCoreRemote::DISCONNECTED);
    EXPECT_TRUE(log.Has("error: [remote] unable to connect at construction time\n"));
    // A rebuild on a disconnected core reports failure in its result and does not throw, so a host
    // that started without a node keeps running.
    EXPECT_FALSE(core.FullyRebuild().success);
    core.Sample(4, 4);
    EXPECT_FALSE(core.LastSampleSucceeded());
    // A frame that was not rendered must not count, or the host would believe it had a converging
    // picture.
    EXPECT_EQ(core.AccumulatedSamples(), 0u);
    // Ready even without a node: a host that polls this before each frame does not wait for good,
    // but goes on to Sample and learns of the failure there.
    EXPECT_TRUE(core.IsSamplingReady(true));
}

// ---- where the node list is read ----

// The node list is read in the folder of the baseline core library, where
// the build puts it and the docs say, also when the loader took the
// optimised copy from the glibc-hwcaps folder below it (as on any processor
// with AVX2): the list keeps the scene off discovery.
TEST_F(RenderCoreRemoteTest, NodeListBesideTheBaselineLibraryIsRead) {
    namespace fs = std::filesystem;
    // dladdr tells which shared object a function was loaded from, here the copy of the core
    // library the loader picked. It is recorded so that a failure shows which copy was in use; a
    // return of 0 means the lookup failed.
    Dl_info loaded{};
    ASSERT_NE(dladdr(reinterpret_cast<const void *>(&utility::GetLibraryDirectory), &loaded), 0);
    RecordProperty("loaded_core", loaded.dli_fname);
    const fs::path list = fs::path(ORVANE_BASELINE_CORE_DIR) / "render_nodes.txt";
    if (fs::exists(list)) GTEST_SKIP() << list << " is somebody's node list: it is left alone";
    utility::OverrideLibraryDirectory(""); // the real library folder
    {
        // The run without a file comes first: its log line names the path that was searched, which
        // proves the place before a list is put there.
        RenderCoreRemote unlisted{INTEGRATOR_MEGA_KERNEL, Options()};
        EXPECT_FALSE(unlisted.IsConnected());
        EXPECT_TRUE(log.Has("[remote] no node list at " + list.string() + ", using discovery\n")) << log.Text();
    }
    std::string id;
    FakeNode node{[&](NodeLink &link, int) {
        id = Grant(link);
        link.ClosedByClient();
    }};
    // Removes the list when the scope ends, also when an exception cuts the test short, because a
    // file left in the build's folder would steer later runs. It is set up before the file is
    // written, and the error_code overload keeps the destructor from throwing.
    struct Removal {
        fs::path path;
        ~Removal() {
            std::error_code ec;
            fs::remove(path, ec);
        }
    } removal{list};
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the core below reads the file.
    std::ofstream{list} << node.Address() << "\n";
    auto core = std::make_unique<RenderCoreRemote>(INTEGRATOR_MEGA_KERNEL, Options());
    EXPECT_TRUE(core->IsConnected()) << "loaded " << loaded.dli_fname << "\n" << log.Text();
    core.reset();
    EXPECT_EQ(node.Join(), "");
    EXPECT_FALSE(id.empty());
    EXPECT_TRUE(log.Has("[remote] using node list: " + list.string() + "\n")) << log.Text();
}

// ---- heartbeat ----

TEST_F(RenderCoreRemoteTest, HeartbeatsRunFromTheClaimToTheFirstPayload) {
    // Starts at -1 so that a script which broke off before counting is not confused with one that
    // saw no heartbeat.
    int before = -1;
    bool silentAfter = false;
    FakeNode node{[&](NodeLink &link, int) {
        const std::string id = Grant(link);
        // 120 ms at a period of 20 ms is time for about six heartbeats. The test asks for no more
        // than two, which leaves room for a slow machine.
        std::this_thread::sleep_for(120ms);
        // The number of heartbeats taken off is the measurement here, not just a way to clear the
        // stream for the scene.
        before = link.StripHeartbeats(id);
        ServeScene(link, id);
        silentAfter = link.Silent(150ms); // several periods without a heartbeat
        link.ClosedByClient();
    }};
    RemoteOptions options = Options();
    options.heartbeatPeriod = 20ms;
    auto core = Connect(node, options);
    std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(core->FullyRebuild().success);
    // The client has to stay connected while the node listens for silence. Destroying the core at
    // once would close the connection in the middle of that measurement.
    std::this_thread::sleep_for(150ms);
    core.reset();
    EXPECT_EQ(node.Join(), "");
    EXPECT_GE(before, 2);
    EXPECT_TRUE(silentAfter);
}

TEST_F(RenderCoreRemoteTest, SampleBeforeTheSceneStopsTheHeartbeatToo) {
    FrameRequest request;
    bool silentAfter = false;
    FakeNode node{[&](NodeLink &link, int) {
        const std::string id = Grant(link);
        // No ServeScene comes before this: the AOV list is the first payload on the connection,
        // and it has to end the heartbeats just as a scene would.
        request = ServeFrameRequest(link, id);
        silentAfter = link.Silent(100ms);
        link.ClosedByClient();
    }};
    RemoteOptions options = Options();
    options.heartbeatPeriod = 10ms;
    auto core = Connect(node, options);
    std::this_thread::sleep_for(50ms);
    core->Sample(1, 1);
    EXPECT_TRUE(core->LastSampleSucceeded());
    // Matches the 100 ms in which the node listens. With a period of 10 ms, a heartbeat that was
    // still running would show several times over.
    std::this_thread::sleep_for(100ms);
    core.reset();
    EXPECT_EQ(node.Join(), "");
    EXPECT_TRUE(silentAfter);
}

// ---- frames ----

// The scene goes to the node whole, in one frame: a creased cube among it
// keeps its tags and subdivides there to the same surface as here, the cube
// itself (area 24), vertex for vertex.
TEST_F(RenderCoreRemoteTest, SceneTravelsAsOneFrame) {
    NodeLink::Frame frame;
    FakeNode node{[&](NodeLink &link, int) {
        const std::string id = Grant(link);
        frame = ServeScene(link, id);
        link.ClosedByClient();
    }};
    auto core = Connect(node);
    auto mesh = std::make_shared<Mesh>("tri");
    mesh->vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh->faceVertexCounts = {3};
    mesh->faceVertexIndices = {0, 1, 2};
    core->GetScene()->AddMesh(mesh);
    auto cube = std::make_shared<Mesh>("cube");
    test::MakeSharpCubeCage(*cube);
    // Two levels give the creases something to hold: without their tags, subdivision would round
    // the cube and its area would fall below 24.
    cube->subdivisionLevel = 2;
    core->GetScene()->AddMesh(cube);
    // Subdivided on this side from the same mesh that is sent, to serve as the reference for what
    // the receiving side produces.
    const std::unique_ptr<Mesh> here = cube->GenerateSubdividedMesh();
    const BuildResult result = core->FullyRebuild();
    EXPECT_TRUE(result.success);
    EXPECT_TRUE(result.failedAssets.empty());
    // The state stays here after a successful rebuild. It moves on to FRAME_COMPLETE when a frame
    // has been sampled, as SyncFrameBringsTheImagesHome checks.
    EXPECT_EQ(core->GetState(), RenderCoreRemote::SENDING_SCENE);
    EXPECT_TRUE(log.Has("[remote] sending scene to " + node.Address() + " (listed in " +
                        folder.Path("render_nodes.txt") + ")...\n"))
        << log.Text();
    core.reset();
    EXPECT_EQ(node.Join(), "");
    // The size announced in the header has to equal the size after unpacking, since a receiver
    // checks and allocates by the announced one.
    EXPECT_EQ(frame.rawSize, frame.payload.size());
    // The + turns the lambda into the function pointer that Parse deduces its type from. The
    // lambda fixes the first argument of DeserializeScene, leaving the single stream parameter
    // that Parse expects.
    std::unique_ptr<Scene> received{
        Parse(frame.payload, +[](std::shared_ptr<IDataStream> s) { return SceneDescription::DeserializeScene("n", s); })};
    ASSERT_TRUE(received);
    EXPECT_TRUE(received->GetMesh("tri"));
    const std::shared_ptr<Mesh> sent = received->GetMesh("cube");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->subdivisionTags.creaseVertexPairs, cube->subdivisionTags.creaseVertexPairs);
    EXPECT_EQ(sent->subdivisionTags.creaseSharpness, cube->subdivisionTags.creaseSharpness);
    const std::unique_ptr<Mesh> there = sent->GenerateSubdividedMesh();
    // Six faces of 2 x 2 make 24. The tolerance is relative, one part in a million, and covers the
    // rounding of the summed triangle areas.
    EXPECT_NEAR(test::SurfaceArea(*there), 24.0, 24.0 * 1e-6);
    ASSERT_EQ(there->vertices.size(), here->vertices.size());
    for (size_t i = 0; i < here->vertices.size(); ++i) {
        // Exact equality is meant: the same tags and positions go through the same subdivision
        // code, so any difference comes from the transfer.
        EXPECT_EQ(there->vertices[i].x, here->vertices[i].x) << i;
        EXPECT_EQ(there->vertices[i].y, here->vertices[i].y) << i;
        EXPECT_EQ(there->vertices[i].z, here->vertices[i].z) << i;
    }
}

TEST_F(RenderCoreRemoteTest, SyncFrameBringsTheImagesHome) {
    FrameRequest request;
    // 2 x 2 pixels of four channels are 16 floats. The ranges 1 to 16 and 100 to 115 do not
    // overlap, so swapped images would be noticed.
    const Image beauty = Ramp(16, 1.0f), albedo = Ramp(16, 100.0f);
    FakeNode node{[&](NodeLink &link, int) {
        const std::string id = Grant(link);
        ServeScene(link, id);
        request = ServeFrameRequest(link, id);
        // The albedo goes first although the beauty was requested first. The client has to file
        // images by the name sent with them, not by their position in the request.
        SendAov(link, "albedo", albedo); // any order
        SendAov(link, "beauty", beauty);
        link.ClosedByClient();
    }};
    auto core = Connect(node);
    core->SetAOVs({"beauty", "albedo"});
    core->Resize(2, 2);
    // With "sync" set, Sample goes on after the "Sample done" reply and receives the requested
    // images. Without it, Sample ends at the reply, as the next test shows.
    core->GetRenderSettingInterface().setBool("sync", true);
    ASSERT_TRUE(core->FullyRebuild().success);
    core->Sample(4, 16);
    EXPECT_TRUE(core->LastSampleSucceeded());
    EXPECT_EQ(core->GetState(), RenderCoreRemote::FRAME_COMPLETE);
    // The count follows the first argument of Sample, 4, and not the second, 16.
    EXPECT_EQ(core->AccumulatedSamples(), 4u);

    // The destination holds exactly 2 x 2 float4: guards around it stay.
    std::vector<float> buffer(16 + 8, -7.0f);
    // The image goes behind four guard floats, and four more follow its 16. A write that starts
    // too early or runs too long changes a -7.
    core->DownloadPixels(buffer.data() + 4, "beauty");
    EXPECT_EQ(Image(buffer.begin() + 4, buffer.begin() + 20), beauty);
    for (int i : {0, 1, 2, 3, 20, 21, 22, 23}) EXPECT_EQ(buffer[i], -7.0f);
    core->DownloadPixels(buffer.data() + 4, "albedo");
    EXPECT_EQ(Image(buffer.begin() + 4, buffer.begin() + 20), albedo);
    core->DownloadPixels(nullptr, "beauty"); // nothing to copy into
    core.reset();
    EXPECT_EQ(node.Join(), "");

    EXPECT_EQ(request.aovs, (std::vector<std::string>{"beauty", "albedo"}));
    ASSERT_TRUE(request.settings);
    // The size from Resize and the sample count from Sample have to reach the node inside the
    // settings record, since the node is sent no other message that carries them.
    EXPECT_EQ(request.settings->settings.getInt("width", 0), 2);
    EXPECT_EQ(request.settings->settings.getInt("height", 0), 2);
    EXPECT_EQ(request.settings->settings.getInt("sample_count", 0), 4);
    EXPECT_TRUE(request.settings->settings.getBool("sync", false));
}

TEST_F(RenderCoreRemoteTest, FrameWithoutSyncReceivesNothing) {
    bool noAck = false;
    FakeNode node{[&](NodeLink &link, int) {
        const std::string id = Grant(link);
        ServeScene(link, id);
        ServeFrameRequest(link, id);
        ServeFrameRequest(link, id);
        // The node sends no images, so the client has nothing to acknowledge. Any byte that
        // arrives in these 100 ms would mean that it took something else for an image.
        noAck = link.Silent(100ms);
        link.ClosedByClient();
    }};
    auto core = Connect(node);
    core->SetAOVs({"beauty"});
    core->Resize(2, 2);
    ASSERT_TRUE(core->FullyRebuild().success);
    core->Sample(3, 3);
    core->Sample(5, 5);
    EXPECT_TRUE(core->LastSampleSucceeded());
    // The counts of both frames add up: 3 + 5 = 8.
    EXPECT_EQ(core->AccumulatedSamples(), 8u);
    EXPECT_TRUE(core->ReceivedImages().empty());
    core.reset();
    EXPECT_EQ(node.Join(), "");
    EXPECT_TRUE(noAck);
}

TEST_F(RenderCoreRemoteTest, RepliesNeedAKeyword) {
    // `logged` is the whole error line a reply must cause, and it is empty where no error may
    // appear at all. Rows that are accepted have to stand before those that are refused, because
    // the check for "no error" looks at a log that keeps the lines of earlier rows.
    struct Case {
        std::string reply;
        bool accepted;
        std::string logged;
    } cases[] = {
        {"scene file save successfully", true, ""},
        {"Sample scene stored", true, ""},
        // However long, a reply without a success word is no success.
        {std::string(1024, '?'), false,
         "error: [remote] scene file save: the node replied \"" + std::string(120, '?') + "...\" (1024 bytes)\n"},
        {"error: disk full", false, "error: [remote] scene file save: the node replied \"error: disk full\"\n"},
        // What the node sent reaches the log as printable text on one line.
        {"disk full\r\n\t\xe2\x80\xae\"\\", false,
         "error: [remote] scene file save: the node replied \"disk full\\r\\n\\t\\xe2\\x80\\xae\\\"\\\\\"\n"},
    };
    for (const Case &c : cases) {
        FakeNode node{[&](NodeLink &link, int) {
            ServeScene(link, Grant(link), c.reply);
            link.ClosedByClient();
        }};
        auto core = Connect(node);
        EXPECT_EQ(core->FullyRebuild().success, c.accepted) << c.reply;
        // A refused reply also ends the connection, so the client does not go on talking to a node
        // whose state it no longer knows.
        EXPECT_EQ(core->IsConnected(), c.accepted) << c.reply;
        core.reset();
        EXPECT_EQ(node.Join(), "");
        if (!c.logged.empty()) {
            EXPECT_TRUE(log.Has(c.logged)) << log.Text();
        } else {
            EXPECT_FALSE(log.Has("error")) << log.Text();
        }
    }
}

TEST_F(RenderCoreRemoteTest, BrokenConnectionIsClaimedAnewByTheNextRebuild) {
    std::vector<std::string> ids;
    FakeNode node{[&](NodeLink &link, int connection) {
        ids.push_back(Grant(link));
        // The first connection takes the scene and closes without a reply; the second plays a
        // working node. One script covers both, told apart by the connection's number.
        if (connection == 0) {
            link.ReadFrame();
            link.Close(); // no reply: the node died
        } else {
            ServeScene(link, ids.back());
            link.ClosedByClient();
        }
    }, 2};
    auto core = Connect(node);
    EXPECT_FALSE(core->FullyRebuild().success);
    EXPECT_FALSE(core->IsConnected());
    EXPECT_EQ(core->GetState(), RenderCoreRemote::DISCONNECTED);
    // One line that says what happened.
    EXPECT_TRUE(log.Has("error: [remote] scene file save: no reply: the node closed the connection\n")) << log.Text();
    EXPECT_EQ(log.Count("error: "), 1u) << log.Text();
    // No explicit reconnect is needed: a rebuild that finds the core disconnected looks for a node
    // and claims it before it sends the scene.
    EXPECT_TRUE(core->FullyRebuild().success);
    core.reset();
    EXPECT_EQ(node.Join(), "");
    ASSERT_EQ(ids.size(), 2u);
    // A new search makes a new id. Repeated passes within one search share theirs, as
    // AllNodesBusyEndsAfterTheLastPass checks.
    EXPECT_NE(ids[0], ids[1]);
}

// ---- the hostile node ----

struct HostileCase {
    const char *name;
    // What the node sends for the single AOV "beauty" of a 2 x 2 frame.
    std::function<void(NodeLink &)> send;
    std::string logged; // the one error line
};

TEST_F(RenderCoreRemoteTest, HostileNodeCannotHurtTheHost) {
    // The image of the frame before the bad one. Each case ends by checking that exactly this is
    // still what the host can download.
    const Image good = Ramp(16, 1.0f);
    const HostileCase cases[] = {
        {"name frame of 2^62 bytes",
         [](NodeLink &link) {
             // Drops the genuine 16-byte header and puts one in its place that announces 2^62
             // bytes over a correct body. The client has to refuse by the announced size, before
             // it allocates anything of that order.
             const std::string body = NodeLink::FrameBytes(NamePayload("beauty")).substr(16);
             link.Send(NodeLink::Header(uint64_t{1} << 62, body.size()) + body);
         },
         "the name of AOV 1 of 1: the node announced 4611686018427387904 bytes, more than the 4104 expected at most"},
        {"name frame header without a zstd frame",
         [](NodeLink &link) { link.Send(NodeLink::Header(uint64_t{1} << 62, 64) + std::string(64, 'x')); },
         "function exec: the node's reply \"Sample done\" is followed by 80 bytes that do not start a frame"},
        {"image of more floats than asked for",
         [](NodeLink &link) {
             link.SendFrame(NamePayload("beauty"));
             link.ExpectAck();
             // Twenty floats make 8 + 80 = 88 bytes, where 2 x 2 pixels allow 8 + 64 = 72. The
             // refusal comes from the header, so no acknowledgement is awaited here.
             link.SendFrame(ImagePayload(Ramp(20, 0.0f)));
         },
         "the image of AOV \"beauty\": the node announced 88 bytes, more than the 72 expected at most"},
        {"image count beyond its bytes",
         [](NodeLink &link) {
             link.SendFrame(NamePayload("beauty"));
             link.ExpectAck();
             // The frame itself is in order: 8 + 16 = 24 bytes, well under the limit of 72. It is
             // acknowledged as received, and the false count comes to light only when the payload
             // is decoded.
             std::vector<uint8_t> lying = ImagePayload(Ramp(4, 0.0f));
             lying[0] = 16; // claims 16 floats, holds 4
             link.SendFrame(lying);
             link.ExpectAck();
         },
         "the image of AOV \"beauty\" is malformed: "},
        {"a name that was not requested", [](NodeLink &link) { SendAov(link, "evil\x7f", Ramp(16, 50.0f)); },
         "the frame's images are refused, the earlier images stay: AOV \"evil\\x7f\" was not requested; "
         "AOV \"beauty\" did not arrive"},
        {"dropped mid-frame",
         [](NodeLink &link) { CloseInTheMiddleOfAnImage(link, 16); },
         "the image of AOV \"beauty\": the node closed the connection ("},
        {"never sends the images", [](NodeLink &) {},
         "the name of AOV 1 of 1: receive timed out after 200 ms (before the frame's header was whole)"},
        {"fewer floats than asked for", [](NodeLink &link) { SendAov(link, "beauty", Ramp(8, 70.0f)); },
         "the frame's images are refused, the earlier images stay: the image of AOV \"beauty\" holds 8 floats, not "
         "the 16 of 2 x 2 pixels"},
    };
    // Each case plays two frames on a new connection: a good one, so that there is something to
    // lose, and then the one from the table.
    for (const HostileCase &c : cases) {
        FakeNode node{[&](NodeLink &link, int) {
            const std::string id = Grant(link);
            ServeScene(link, id);
            ServeFrameRequest(link, id);
            SendAov(link, "beauty", good);
            ServeFrameRequest(link, id);
            c.send(link);
            link.ClosedByClient();
        }};
        auto core = Connect(node);
        core->SetAOVs({"beauty"});
        core->Resize(2, 2);
        core->GetRenderSettingInterface().setBool("sync", true);
        ASSERT_TRUE(core->FullyRebuild().success) << c.name;
        core->Sample(1, 1);
        ASSERT_TRUE(core->LastSampleSucceeded()) << c.name;
        // Opened after the good frame, so the single error line counted at the end belongs to the
        // bad frame. The fixture's own log still holds the lines of earlier cases.
        RemoteLogCapture frameLog;
        EXPECT_FALSE(core->Sample(1, 1)) << c.name; // the hostile frame
        EXPECT_FALSE(core->LastSampleSucceeded()) << c.name;
        // The connection is given up in each case, even where the frames arrived whole and merely
        // did not match the request. A later call has to claim a node again.
        EXPECT_FALSE(core->IsConnected()) << c.name;
        EXPECT_EQ(core->AccumulatedSamples(), 1u) << c.name;
        // The one image is the beauty of the first frame. An image that was refused, or one under
        // a name nobody asked for, must not be added.
        EXPECT_EQ(core->ReceivedImages().size(), 1u) << c.name;

        // Sixteen floats for the image and four behind it as guards.
        std::vector<float> buffer(16 + 4, -7.0f);
        EXPECT_TRUE(core->DownloadPixels(buffer.data(), "beauty")) << c.name;
        EXPECT_EQ(Image(buffer.begin(), buffer.begin() + 16), good) << c.name; // the last good frame
        for (int i = 16; i < 20; ++i) EXPECT_EQ(buffer[i], -7.0f) << c.name;
        core.reset();
        EXPECT_EQ(node.Join(), "") << c.name;
        // Checked after the core is gone, so errors logged while closing would be counted as well:
        // the whole failure has to fit into one line.
        ExpectOneErrorLine(frameLog, c.logged, c.name);
    }
}

// The second frame of a render at 8 x 8, 4 samples a frame, AOVs beauty and
// albedo, that is not whole.
struct BrokenFrameCase {
    const char *name;
    bool sync;                            // the frame's "sync"
    std::string rendered;                 // the node's reply once it rendered
    std::function<void(NodeLink &)> send; // what it sends after that
    std::string logged;                   // the start of the one error line
};

TEST_F(RenderCoreRemoteTest, FrameThatIsNotWholeFailsAndChangesNothing) {
    // 8 x 8 pixels of four channels are 256 floats. The albedo starts at 1000, clear of the
    // beauty's 1 to 256.
    const Image beauty = Ramp(256, 1.0f), albedo = Ramp(256, 1000.0f);
    // 15 + 1100 = 1115 bytes, more than the 1024 a reply may hold, so the client has to report the
    // overrun and quote just the beginning.
    const std::string longError = "render failed: " + std::string(1100, 'x');
    const std::string refused = "the frame's images are refused, the earlier images stay: ";
    // The row with 23 stray bytes adds up like this: a 16-byte header and 8 zero bytes follow
    // "Sample done", 24 in all. The header's first byte is 10, a line feed, and is taken as part
    // of the text, which leaves 23.
    const BrokenFrameCase cases[] = {
        {"an image of one pixel", true, "Sample done",
         [](NodeLink &link) {
             SendAov(link, "beauty", Ramp(4, 5.0f));
             // This image is whole and was requested, yet it must not replace the earlier albedo.
             // A frame is taken over completely or not at all, so the host does not see a mix of
             // two frames.
             SendAov(link, "albedo", Ramp(256, 5.0f));
         },
         refused + "the image of AOV \"beauty\" holds 4 floats, not the 256 of 8 x 8 pixels"},
        {"an empty image", true, "Sample done",
         [](NodeLink &link) {
             SendAov(link, "albedo", Ramp(256, 5.0f));
             SendAov(link, "beauty", {});
         },
         refused + "the image of AOV \"beauty\" holds 0 floats, not the 256 of 8 x 8 pixels"},
        {"the beauty twice and no albedo", true, "Sample done",
         [](NodeLink &link) {
             // Two images arrive, as many as were requested, so counting them is not enough. The
             // client has to compare the names and report both the missing one and the repeated
             // one.
             SendAov(link, "beauty", Ramp(256, 5.0f));
             SendAov(link, "beauty", Ramp(256, 6.0f));
         },
         refused + "AOV \"albedo\" did not arrive; AOV \"beauty\" arrived 2 times"},
        {"a long error reply", false, longError, [](NodeLink &) {},
         "function exec: the node's reply runs past the 1024 bytes a reply may hold: \"render failed: xxx"},
        {"a long error reply where images should follow", true, longError, [](NodeLink &) {},
         "function exec: the node's reply runs past the 1024 bytes a reply may hold: \"render failed: xxx"},
        // Raw size 10 is a line feed: the header's first byte looks like text.
        {"a frame header without a zstd frame", true,
         "Sample done" + NodeLink::Header(10, uint64_t{1} << 40) + std::string(8, '\0'), [](NodeLink &) {},
         "function exec: the node's reply \"Sample done\\n\" is followed by 23 bytes that do not start a frame"},
        {"an image of 2^63 bytes", true, "Sample done",
         [](NodeLink &link) {
             link.SendFrame(NamePayload("beauty"));
             link.ExpectAck();
             // 2^63 is one more than a signed 64-bit integer holds, so a size read as signed would
             // turn negative and slip under the limit of 8 + 256 x 4 = 1032 bytes.
             link.Send(NodeLink::Header(uint64_t{1} << 63, 64) + std::string(64, 'x'));
         },
         "the image of AOV \"beauty\": the node announced 9223372036854775808 bytes, more than the 1032 expected "
         "at most"},
        {"closed in the middle of an image", true, "Sample done",
         [](NodeLink &link) { CloseInTheMiddleOfAnImage(link, 256); },
         "the image of AOV \"beauty\": the node closed the connection ("},
    };
    for (const BrokenFrameCase &c : cases) {
        FakeNode node{[&](NodeLink &link, int) {
            const std::string id = Grant(link);
            ServeScene(link, id);
            ServeFrameRequest(link, id);
            SendAov(link, "beauty", beauty);
            SendAov(link, "albedo", albedo);
            ServeFrameRequest(link, id, c.rendered);
            c.send(link);
            link.ClosedByClient();
        }};
        auto core = Connect(node);
        core->SetAOVs({"beauty", "albedo"});
        core->Resize(8, 8);
        core->GetRenderSettingInterface().setBool("sync", true);
        ASSERT_TRUE(core->FullyRebuild().success) << c.name;
        ASSERT_TRUE(core->Sample(4, 4)) << c.name;
        // Changed only for the second frame. The first always runs with "sync" on, so that images
        // are there to be kept whatever the case does next.
        core->GetRenderSettingInterface().setBool("sync", c.sync);
        RemoteLogCapture frameLog;
        EXPECT_FALSE(core->Sample(4, 4)) << c.name;
        EXPECT_FALSE(core->LastSampleSucceeded()) << c.name;
        EXPECT_EQ(core->AccumulatedSamples(), 4u) << c.name; // the first frame's alone
        // Both AOVs are checked in each case, also where only one of them was faulty. The pairs
        // hold pointers, so the images are not copied.
        for (const auto &[name, expected] : {std::pair{"beauty", &beauty}, std::pair{"albedo", &albedo}}) {
            // Filled with a value that neither image contains, so a download that reported success
            // without writing would fail the comparison.
            Image pixels(256, -7.0f);
            EXPECT_TRUE(core->DownloadPixels(pixels.data(), name)) << c.name;
            EXPECT_EQ(pixels, *expected) << c.name << ": " << name;
        }
        core.reset();
        EXPECT_EQ(node.Join(), "") << c.name;
        ExpectOneErrorLine(frameLog, c.logged, c.name);
    }
}

TEST_F(RenderCoreRemoteTest, DownloadNeverWritesPastTheDestination) {
    FakeNode node{[&](NodeLink &link, int) {
        const std::string id = Grant(link);
        ServeScene(link, id);
        ServeFrameRequest(link, id);
        // 4 x 4 pixels of four channels are 64 floats, four times what the host's buffer takes
        // after the second Resize below.
        SendAov(link, "beauty", Ramp(64, 0.0f)); // a 4 x 4 frame
        link.ClosedByClient();
    }};
    auto core = Connect(node);
    core->SetAOVs({"beauty"});
    core->Resize(4, 4);
    core->GetRenderSettingInterface().setBool("sync", true);
    ASSERT_TRUE(core->FullyRebuild().success);
    core->Sample(1, 1);
    ASSERT_TRUE(core->LastSampleSucceeded());
    // No frame is sampled after this, so the stored image is still 4 x 4 while the destination
    // counts as 2 x 2. The copy has to be bounded by the current size, not by the stored image.
    core->Resize(2, 2); // the host now sizes its buffers for 2 x 2
    std::vector<float> buffer(16 + 4, -7.0f);
    core->DownloadPixels(buffer.data(), "beauty");
    // The first 16 of the 64 stored floats, copied as they lie. For the 4 x 4 image that is its
    // top row, neither scaled nor cropped to a 2 x 2 corner.
    EXPECT_EQ(Image(buffer.begin(), buffer.begin() + 16), Ramp(16, 0.0f));
    for (int i = 16; i < 20; ++i) EXPECT_EQ(buffer[i], -7.0f);
    core->DownloadPixels(buffer.data(), "beauty@2"); // only exact names
    core->DownloadPixels(buffer.data(), "never sent");
    // The buffer still holds the earlier copy, so the two calls with names that were not received
    // wrote nothing into it.
    EXPECT_EQ(Image(buffer.begin(), buffer.begin() + 16), Ramp(16, 0.0f));
    core.reset();
    EXPECT_EQ(node.Join(), "");
}

} // namespace
} // namespace orvane::test
