/*
 * Renders a scene on a node reached over TCP while keeping the RenderCore interface. The
 * constructor finds a node and claims it, FullyRebuild sends the serialized scene, and Sample
 * sends the AOV list and the settings, waits for the node to execute them and, with the "sync"
 * setting on, reads the images into aov_images, from which DownloadPixels copies. Requests and
 * replies alternate in a fixed order on one connection, so a failed exchange closes it instead of
 * trying to resume. Only the constructor and FullyRebuild look for a node; Sample fails when none
 * is connected. A heartbeat thread shares the connection between the claim and the first payload,
 * and is joined before the connection is closed.
 */
#include "RenderCore/RenderCoreRemote.h"

#include "RenderCore/Internal/Remote/RemoteClientId.h"
#include "RenderCore/Internal/Remote/RemoteConnection.h"
#include "RenderCore/Internal/Remote/RemoteDiscovery.h"
#include "RenderCore/Internal/Remote/RemoteFrame.h"
#include "RenderCore/Internal/Remote/RemoteLog.h"
#include "RenderCore/Internal/Remote/RemoteNodeList.h"
#include "RenderCore/Internal/Remote/RemoteSocket.h"
#include "Internal/SettingReads.h"
#include "Scene/Scene.h"
#include "Scene/Files/SceneDescription.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <exception>
#include <filesystem>

namespace orvane {

using remote::remote_log;
using remote::remote_log_error;
using remote::remote_log_warning;

// Everything tied to the connection. The heartbeat thread reaches it through socket_config without
// a lock, so the object must outlive that thread.
struct RenderCoreRemote::SocketConfig {
    explicit SocketConfig(const RemoteOptions &options) : connection{options} {}
    remote::RemoteConnection connection; // the TCP connection to the claimed node
    std::vector<net::Endpoint> endpoints; // the nodes found by the last discovery
    // Runs parallel to endpoints: ConnectToOneOf uses one index for both and shows "?" when there
    // is no entry.
    std::vector<std::string> answeredFrom; // where each of them answered from
    // Kept apart from the open state because a socket is attached before its claim is granted;
    // IsConnected needs both.
    bool claimed = false;                 // the node on `connection` granted our claim
    std::string node;                     // the claimed node, host:port
    std::string origin;                   // how it was found, for the log
};

namespace {

// "3s" for whole seconds, "0.2s" otherwise.
std::string SecondsText(RemoteOptions::Milliseconds pause) {
    const long long ms = pause.count();
    if (ms % 1000 == 0) return std::to_string(ms / 1000) + "s";
    // Adding 1000 keeps the leading zeros of the fraction: 1050 ms gives 50, then "1050", then
    // "050", and so "1.05s" once the trailing zero is dropped. The fraction is not zero here, so
    // the trimming loop stops before the point.
    std::string text = std::to_string(ms / 1000) + "." + std::to_string(1000 + ms % 1000).substr(1);
    while (text.back() == '0') text.pop_back();
    return text + "s";
}

std::string EndpointText(const net::Endpoint &node) { return node.host + ":" + std::to_string(node.port); }

std::string MalformedRecord(const std::string &what, const std::string &reason) {
    return what + " is malformed: " + reason;
}

// Reads one record from a received payload, which must hold exactly that
// record.
template <typename Reader>
bool ReadRecord(std::vector<uint8_t> &payload, const std::string &what, Reader &&reader) {
    // Reading a damaged record may throw. The exception becomes a logged false here, and the
    // callers in ReceiveImages then close the connection.
    try {
        auto stream = std::make_shared<MemoryDataStream>(payload);
        reader(stream);
        // Leftover bytes mean that the sender and this reader disagree on the layout, so the
        // record is refused even though it could be read.
        if (stream->remaining() != 0) {
            remote_log_error(MalformedRecord(what, std::to_string(stream->remaining()) + " bytes after the record"));
            return false;
        }
        return true;
    } catch (const std::exception &e) {
        remote_log_error(MalformedRecord(what, e.what()));
        return false;
    }
}

// The settings hold signed ints; a plain cast of a value above INT_MAX, such as 3000000000, would
// turn negative.
int ClampToInt(uint32_t value) { return static_cast<int>(std::min<uint32_t>(value, INT_MAX)); }

} // namespace

// A failed connection does not fail the construction: the object stays usable, and FullyRebuild
// tries again to find a node.
RenderCoreRemote::RenderCoreRemote(INTEGRATOR_TYPE type, RemoteOptions remoteOptions)
    : RenderCore(type), options{std::move(remoteOptions)} {
    remote_log("initializing...");
    socket_config = std::make_unique<SocketConfig>(options);
    if (!discover_and_connect()) remote_log_error("unable to connect at construction time");
}

RenderCoreRemote::~RenderCoreRemote() {
    // Stopping the heartbeat joins its thread, which has to happen before socket_config is reset
    // because the thread sends through it.
    try {
        stop_heartbeat();
        transition_to(DISCONNECTED);
        remote_log("disconnected");
    } catch (...) {
        // A destructor reports nothing; the connection closes below anyway.
    }
    socket_config.reset();
}

// ---- connection ----

bool RenderCoreRemote::IsConnected() const {
    return socket_config && socket_config->claimed && socket_config->connection.IsOpen();
}

std::string RenderCoreRemote::NodeListPath() const {
    return options.nodeListPath.empty() ? remote::DefaultNodeListPath() : options.nodeListPath;
}

// Can be called in any state, also when nothing is connected. The heartbeat thread is joined
// first, so it cannot be sending while the socket closes. It must not be called from that thread,
// which would then join itself.
void RenderCoreRemote::CloseConnection() {
    stop_heartbeat();
    if (socket_config) {
        socket_config->connection.Close();
        socket_config->claimed = false;
    }
    transition_to(DISCONNECTED);
}

// Returns an empty list both for a file that cannot be parsed and for one that names no node.
// discover_and_connect has to tell these apart and therefore calls the parser itself.
std::vector<net::Endpoint> RenderCoreRemote::parse_node_list(const std::string &path) {
    auto entries = remote::ParseNodeListFile(path, options.nodePort);
    return entries ? std::move(*entries) : std::vector<net::Endpoint>{};
}

bool RenderCoreRemote::try_claim(const std::string &id) { return socket_config->connection.Claim(id); }

// Tries the nodes in order and keeps the first that accepts the connection and grants the claim.
// Nodes that cannot be reached are skipped; one that refuses the claim is disconnected before the
// next is tried. False means that no connection is left open.
bool RenderCoreRemote::ConnectToOneOf(const std::vector<net::Endpoint> &nodes, bool fromNodeList) {
    for (size_t i = 0; i < nodes.size(); ++i) {
        const net::Endpoint &node = nodes[i];
        net::TcpSocket socket = try_connect(node, options);
        if (!socket.valid()) continue;
        socket_config->connection.Attach(std::move(socket));
        remote_log("connected " + EndpointText(node));
        transition_to(CLAIMING);
        if (try_claim(client_id)) {
            // Has to be set before the heartbeat starts and true is returned, since IsConnected
            // reports the node only once it is claimed.
            socket_config->claimed = true;
            socket_config->node = EndpointText(node);
            const std::string &answer =
                i < socket_config->answeredFrom.size() ? socket_config->answeredFrom[i] : std::string{"?"};
            socket_config->origin = fromNodeList ? "listed in " + NodeListPath()
                                                 : "found by discovery: it answered from " + answer;
            transition_to(CONNECTED);
            start_heartbeat();
            remote_log("node locked: " + socket_config->node + " (" + socket_config->origin + ")");
            if (!fromNodeList)
                // Anyone on the network may answer a broadcast; what goes to
                // the node is not encrypted.
                remote_log_warning("no node list: the scene, its settings and the images will go unencrypted to " +
                                   socket_config->node + ", which answered the discovery broadcast from " + answer +
                                   "; a node list (" + NodeListPath() + ") restricts rendering to the nodes it names");
            return true;
        }
        remote_log(fromNodeList ? "node " + EndpointText(node) + " busy, trying next" : std::string{"node busy"});
        socket_config->connection.Close();
        transition_to(DISCOVERING);
    }
    return false;
}

// Drops the present connection, then makes one full search for a node. A node list that names
// nodes is tried in several passes, and discovery is used only when there is no list or it is
// empty. Failures, exceptions included, are logged or returned as false and end in DISCONNECTED.
bool RenderCoreRemote::discover_and_connect() {
    try {
        CloseConnection();
        // Each search claims under a newly generated id; the heartbeats of the resulting
        // connection carry the same one.
        client_id = remote::generate_client_id();
        transition_to(DISCOVERING);
        const std::string path = NodeListPath();
        std::error_code ec;
        // The error_code overload does not throw. A file that is simply absent is no error and
        // leads to discovery, while a failed lookup ends the search, as it leaves open whether a
        // list restricts the nodes.
        const bool listed = std::filesystem::exists(path, ec);
        if (ec) {
            remote_log_error("cannot look for the node list " + path + ": " + ec.message());
            transition_to(DISCONNECTED);
            return false;
        }
        if (!listed) remote_log("no node list at " + path + ", using discovery");
        if (listed) {
            // A node list restricts the client to its nodes: discovery, which
            // any host on the network can answer, is not used then.
            remote_log("using node list: " + path);
            const auto entries = remote::ParseNodeListFile(path, options.nodePort);
            // A list that exists but cannot be parsed ends the search. Falling back to discovery
            // would ignore the restriction the list was meant to set.
            if (!entries) {
                transition_to(DISCONNECTED);
                return false;
            }
            if (!entries->empty()) {
                const int passes = std::max(1, options.nodeListPasses);
                for (int pass = 0; pass < passes; ++pass) {
                    if (ConnectToOneOf(*entries, true)) return true;
                    // No pause after the last pass: 3 passes sleep twice.
                    if (pass + 1 == passes) break;
                    remote_log("all nodes busy, retrying in " + SecondsText(options.nodeListPause) + "...");
                    std::this_thread::sleep_for(options.nodeListPause);
                }
                remote_log_error("no node of the node list could be claimed after " + std::to_string(passes) +
                                 " passes");
                transition_to(DISCONNECTED);
                return false;
            }
            remote_log("the node list names no node, using discovery");
        }
        // Fills endpoints and answeredFrom together, so that ConnectToOneOf can name the address
        // each node answered from.
        socket_config->endpoints = get_all_ip(options, &socket_config->answeredFrom);
        if (ConnectToOneOf(socket_config->endpoints, false)) return true;
        transition_to(DISCONNECTED);
        return false;
    } catch (const std::exception &e) {
        remote_log_error(std::string("connecting to a node failed: ") + e.what());
    } catch (...) {
        remote_log_error("connecting to a node failed");
    }
    CloseConnection();
    return false;
}

// Sends "HB:" and the client id once per heartbeatPeriod, the first time one full period after the
// start. The thread ends when stop_heartbeat clears the flag or when a send fails.
void RenderCoreRemote::start_heartbeat() {
    // Assigning to a std::thread that is still joinable ends the process, so an earlier thread is
    // joined first. This also means that no other thread reads the flag when it is set below.
    stop_heartbeat();
    heartbeat_running = true;
    const std::string message = "HB:" + client_id;
    heartbeat_thread = std::thread([this, message] {
        // Nothing may escape a thread: it would end the host process.
        try {
            std::unique_lock lock{heartbeatMutex};
            while (heartbeat_running) {
                const auto wakeAt = std::chrono::steady_clock::now() + options.heartbeatPeriod;
                // True means that the flag was cleared, so the thread leaves at once; false means
                // that the period ran out and a heartbeat is due. A spurious wake-up does neither,
                // because the predicate is tested again.
                if (heartbeatWake.wait_until(lock, wakeAt, [this] { return !heartbeat_running.load(); })) break;
                // The mutex is free during the send, so stop_heartbeat can clear the flag
                // meanwhile; the loop condition sees that after the lock is taken again. The join
                // still waits for the send to end.
                lock.unlock();
                // The connection's write lock keeps a heartbeat out of any frame.
                std::string error;
                const bool sent = socket_config->connection.SendText(message, error);
                lock.lock();
                if (!sent) {
                    // The thread only marks the connection. CloseConnection would join the
                    // heartbeat thread from within itself, so closing is left to the thread that
                    // drives the render core.
                    socket_config->connection.MarkBroken();
                    remote_log_error("heartbeat send failed: " + error);
                    break;
                }
            }
        } catch (...) {
            socket_config->connection.MarkBroken();
        }
    });
}

// Returns once the thread has ended, after which nothing but the caller uses the connection.
// Calling it with no thread running is harmless.
void RenderCoreRemote::stop_heartbeat() {
    {
        // Clearing the flag under the mutex keeps the change from falling between the thread's
        // test of the predicate and its wait, where the notification would be lost and the join
        // would last up to a whole period.
        std::lock_guard lock{heartbeatMutex};
        heartbeat_running = false;
    }
    heartbeatWake.notify_all();
    if (heartbeat_thread.joinable()) heartbeat_thread.join();
}

// ---- frames ----

std::vector<uint8_t> RenderCoreRemote::serialize_data(
    const std::function<void(std::shared_ptr<MemoryDataStream>)> &writer) {
    std::vector<uint8_t> bytes;
    writer(std::make_shared<MemoryDataStream>(bytes));
    return bytes;
}

// Sends one frame. On failure the connection is closed, because the node may have received part of
// it and the two sides no longer agree on where the next frame starts. Callers only have to
// return.
bool RenderCoreRemote::send_compression_data(const std::vector<uint8_t> &payload) {
    if (socket_config && socket_config->connection.SendFrame(payload)) return true;
    CloseConnection();
    return false;
}

// Reads one frame, with maxRawSize as the limit handed to the connection, so each caller passes
// the largest size its record can have. An empty result has already been logged under `what` and
// has closed the connection.
std::optional<std::vector<uint8_t>> RenderCoreRemote::receive_data(const std::string &what, uint64_t maxRawSize) {
    std::string error = "no connection to a node";
    std::optional<std::vector<uint8_t>> payload;
    if (socket_config) payload = socket_config->connection.ReceiveFrame(maxRawSize, error);
    if (payload) return payload;
    remote_log_error(what + ": " + error);
    CloseConnection();
    return payload;
}

// Waits for the node's reply to one step. `next` tells the connection what the node sends after
// this reply without being asked: another reply, a frame or nothing. A missing or refusing reply
// is logged under `label` and closes the connection, so the claim is lost too.
bool RenderCoreRemote::receive_response(const std::string &label, RemoteOptions::Milliseconds timeout,
                                        AfterReply next) {
    using Next = remote::RemoteConnection::AfterReply;
    const Next follower = next == AfterReply::Reply   ? Next::Reply
                          : next == AfterReply::Frame ? Next::Frame
                                                      : Next::Nothing;
    std::string error = "no connection to a node";
    std::optional<std::string> reply;
    if (socket_config) reply = socket_config->connection.ReadReply(timeout, error, follower);
    if (reply && remote::ReplyAccepted(*reply)) return true;
    if (reply) {
        error = "the node replied " + remote::QuoteNodeText(*reply);
        // The reply's full length is added only when it exceeds the quoting limit.
        if (reply->size() > remote::kQuotedNodeBytes) error += " (" + std::to_string(reply->size()) + " bytes)";
    }
    remote_log_error(label + ": " + error);
    CloseConnection();
    return false;
}

// ---- render core operations ----

bool RenderCoreRemote::Resize(uint32_t w, uint32_t h) {
    if (w == 0u || h == 0u) {
        remote_log_error("the render size " + std::to_string(w) + " x " + std::to_string(h) +
                         " has no pixels; the size stays as it was");
        return false;
    }
    width = w;
    height = h;
    settings->setInt("width", ClampToInt(w));
    settings->setInt("height", ClampToInt(h));
    return true;
}

// Nothing is prepared locally, and Sample itself waits for the node. This says nothing about the
// connection; Sample reports a missing one.
bool RenderCoreRemote::IsSamplingReady(bool) { return true; }

// All AOVs have the render size here, so the name is not looked at and an unknown one is not
// refused.
bool RenderCoreRemote::GetAOVResolution(const std::string &, uint32_t &w, uint32_t &h) const {
    w = width;
    h = height;
    return true;
}

// Copies the image from the latest synchronous frame that brought this AOV, looked up by its exact
// name. False without a logged error means that no such image has arrived.
bool RenderCoreRemote::DownloadPixels(void *destination, const std::string &aovName) {
    if (destination == nullptr) {
        remote_log_error("no destination (null) to download \"" + aovName + "\" into");
        return false;
    }
    try {
        const auto it = aov_images.find(aovName);
        if (it == aov_images.end() || it->second.empty()) return false;
        const std::vector<float> &image = it->second;
        // The destination holds the current resolution's float4 pixels; a
        // node's image of another size is cut, never written past it.
        const size_t capacity = size_t{width} * height * 4;
        // An image smaller than the current size fills only the start of the destination; the rest
        // keeps its contents.
        const size_t count = std::min(image.size(), capacity);
        if (count > 0) std::memcpy(destination, image.data(), count * sizeof(float));
        return true;
    } catch (const std::exception &e) {
        remote_log_error(std::string("download failed: ") + e.what());
    }
    return false;
}

// Turns whatever RunFullyRebuild throws into a failed result. How much of the exchange took place
// is unknown then, so the connection is closed and the next rebuild claims a node anew.
BuildResult RenderCoreRemote::FullyRebuild() {
    try {
        return RunFullyRebuild();
    } catch (const std::exception &e) {
        remote_log_error(std::string("sending the scene failed: ") + e.what());
    } catch (...) {
        remote_log_error("sending the scene failed");
    }
    CloseConnection();
    return BuildResult{};
}

// Connects if necessary, then sends the whole scene and waits until the node confirms it. A
// connection that is still open is used again, so later rebuilds go to the same node.
BuildResult RenderCoreRemote::RunFullyRebuild() {
    BuildResult result; // success false until the node has the scene
    scene->FinishLoading();
    if (!IsConnected()) {
        remote_log("waiting for available node...");
        const int attempts = std::max(1, options.reconnectAttempts);
        // Pauses only between attempts: 3 attempts wait at most twice here, on top of the pauses
        // each search makes between its own passes over the node list.
        for (int attempt = 0; attempt < attempts && !IsConnected(); ++attempt) {
            if (attempt > 0) std::this_thread::sleep_for(options.nodeListPause);
            discover_and_connect();
        }
        if (!IsConnected()) {
            remote_log_error("no render node available, the scene was not sent");
            return result;
        }
    }
    // Heartbeats must be off before the payload goes out. After a successful send they are not
    // started again; only a failed serialization below resumes them.
    stop_heartbeat();
    transition_to(SENDING_SCENE);
    std::vector<uint8_t> payload;
    // Caught here and not in FullyRebuild, which would close the connection and give up the node
    // although nothing was sent.
    try {
        payload = serialize_data([this](auto stream) { SceneDescription::SerializeScene(scene.get(), stream); });
    } catch (const std::exception &e) {
        // Nothing went out: the claim stays, kept alive by heartbeats.
        remote_log_error(std::string("the scene cannot be written: ") + e.what());
        transition_to(CONNECTED);
        start_heartbeat();
        return result;
    }
    remote_log("sending scene to " + socket_config->node + " (" + socket_config->origin + ")...");
    if (!send_compression_data(payload)) return result;
    if (!receive_response("scene file save", options.ioTimeout)) return result;
    result.success = true;
    return result;
}

// Blocks until the node has finished the frame. The target count is not used. lastSampleSucceeded
// is cleared first, so it is also false after an exception.
bool RenderCoreRemote::Sample(uint32_t samples, uint32_t) {
    lastSampleSucceeded = false;
    try {
        lastSampleSucceeded = RunSample(samples);
        return lastSampleSucceeded;
    } catch (const std::exception &e) {
        remote_log_error(std::string("frame failed: ") + e.what());
    } catch (...) {
        remote_log_error("frame failed");
    }
    CloseConnection();
    return false;
}

// One frame is two payloads and three replies: the AOV list with its reply, then the settings with
// one reply for saving them and a second for the execution. With "sync" on, a name and an image
// for each requested AOV follow. Each failing step has closed the connection by the time it
// returns false.
bool RenderCoreRemote::RunSample(uint32_t samples) {
    // No reconnection is attempted here: a newly claimed node would not have the scene, which only
    // FullyRebuild sends.
    if (!IsConnected()) {
        remote_log_error("no render node connected, the frame was not rendered");
        return false;
    }
    const bool sync = SettingBool(*settings, "sync", false);
    // Heartbeats go out only before the first payload.
    stop_heartbeat();

    transition_to(SENDING_AOVS);
    // One copy serves both the request and the check of the images that come back, so the two
    // cannot differ.
    const std::vector<std::string> aovs = requestedAOVs;
    const auto aovPayload = serialize_data([&aovs](auto stream) { SceneDescription::SerializeAovs(aovs, stream); });
    remote_log("sending aovs (" + std::to_string(aovs.size()) + " channels)...");
    if (!send_compression_data(aovPayload) || !receive_response("aovs file save", options.ioTimeout)) return false;

    transition_to(SENDING_SETTINGS);
    // The sample count travels as a setting, so it must be set before the settings are serialized.
    settings->setInt("sample_count", ClampToInt(samples));
    const auto settingsPayload =
        serialize_data([this](auto stream) { SceneDescription::SerializeRenderSettings(settings.get(), stream); });
    remote_log("sending settings (spp=" + std::to_string(samples) + ")...");
    // AfterReply::Reply announces that the execution reply follows this one without another
    // request in between.
    if (!send_compression_data(settingsPayload) ||
        !receive_response("render_settings file save", options.ioTimeout, AfterReply::Reply))
        return false;

    transition_to(RENDERING);
    remote_log("render dispatched, waiting...");
    // With "sync" on but no AOVs requested, no image frames come, so none may be announced.
    const bool framesFollow = sync && !aovs.empty();
    if (!receive_response("function exec", options.renderTimeout,
                          framesFollow ? AfterReply::Frame : AfterReply::Nothing))
        return false;

    // Without "sync" the frame is complete once the execution is confirmed; no pixels are read,
    // and DownloadPixels keeps giving the earlier images.
    if (sync) {
        transition_to(RECEIVING_PIXELS);
        remote_log("receiving pixel data (" + std::to_string(aovs.size()) + " AOVs)...");
        std::map<std::string, std::vector<float>> received;
        if (!ReceiveImages(aovs, received)) return false;
        // Only a whole frame replaces earlier images.
        for (auto &[name, image] : received) aov_images[name] = std::move(image);
    }
    // Only a whole frame counts: hosts read the sum to find failed steps.
    accumulatedSamples += samples;
    transition_to(FRAME_COMPLETE);
    remote_log("frame complete");
    return true;
}

// Reads exactly one name and image pair per requested AOV, in whatever order the node sends them,
// and accepts the frame only if the names and their counts match the request and all images have
// the current size. A failed read or malformed record ends it at once; other faults are collected
// so that one log line names them all.
bool RenderCoreRemote::ReceiveImages(const std::vector<std::string> &aovs,
                                     std::map<std::string, std::vector<float>> &received) {
    using remote::QuoteNodeText;
    // Each image is one float4 per pixel of the current size, after the
    // record's u64 count: no more is read, and no other count is taken.
    const uint64_t floats = uint64_t{width} * height * 4;
    const uint64_t maxImageBytes = 8 + floats * sizeof(float);
    // Counts instead of sets, because the same AOV may be requested more than once: two requests
    // for "beauty" expect two images.
    std::map<std::string, size_t> requested, arrived;
    for (const std::string &name : aovs) ++requested[name];
    std::string problems;
    const auto problem = [&problems](const std::string &text) {
        problems.append(problems.empty() ? "" : "; ").append(text);
    };
    for (size_t i = 0; i < aovs.size(); ++i) {
        const std::string nameWhat = "the name of AOV " + std::to_string(i + 1) + " of " + std::to_string(aovs.size());
        auto nameFrame = receive_data(nameWhat, 8 + remote::kMaxAovNameLength);
        if (!nameFrame) return false;
        std::string name;
        if (!ReadRecord(*nameFrame, nameWhat,
                        [&name](auto stream) { name = SceneDescription::DeserializeAov(stream); })) {
            CloseConnection();
            return false;
        }
        const std::string imageWhat = "the image of AOV " + QuoteNodeText(name);
        auto imageFrame = receive_data(imageWhat, maxImageBytes);
        if (!imageFrame) return false;
        std::vector<float> image;
        if (!ReadRecord(*imageFrame, imageWhat,
                        [&image](auto stream) { image = SceneDescription::DeserializeImageBuffer(stream); })) {
            CloseConnection();
            return false;
        }
        // Reading goes on after a fault, so that the remaining pairs are checked too. The
        // unrequested image took the place of a requested one, which the final count reports as
        // missing.
        if (requested.count(name) == 0) {
            problem("AOV " + QuoteNodeText(name) + " was not requested");
            continue;
        }
        // Counted before the size is checked, so an image of the wrong size is reported for its
        // size and not also as missing.
        if (++arrived[name] > requested[name]) continue; // named below
        if (image.size() != floats) {
            problem(imageWhat + " holds " + std::to_string(image.size()) + " floats, not the " + std::to_string(floats) +
                    " of " + std::to_string(width) + " x " + std::to_string(height) + " pixels");
            continue;
        }
        // `received` belongs to RunSample and is merged into aov_images only after success, so a
        // refused frame leaves the earlier images as they were.
        received[name] = std::move(image);
    }
    // If "beauty" is requested twice and "albedo" once, but one "beauty" and two "albedo" arrive,
    // this reports "arrived 1 time, for 2 requests" for the first and "arrived 2 times" for the
    // second.
    for (const auto &[name, count] : requested) {
        const size_t got = arrived[name];
        if (got == count) continue;
        std::string text = "AOV " + QuoteNodeText(name);
        if (got == 0) text += " did not arrive";
        else text += " arrived " + std::to_string(got) + (got == 1 ? " time" : " times") +
                     (count == 1 ? std::string{} : ", for " + std::to_string(count) + " requests");
        problem(text);
    }
    if (problems.empty()) return true;
    remote_log_error("the frame's images are refused, the earlier images stay: " + problems);
    // A node whose images do not match the request is given up, even though all its frames were
    // read; the next FullyRebuild has to claim a node and send the scene again.
    CloseConnection();
    return false;
}

} // namespace orvane
