#pragma once
// A render core whose frames a render node renders: a separate process,
// named in the node list "render_nodes.txt" in the core library's folder
// (the baseline copy's, also when the loader took an optimised one) or found
// by UDP discovery, that serves one client at a time. A host drives it like a
// local render core: FullyRebuild sends the scene, Sample sends the AOV list
// and the settings and waits for the frame (and, with the settings key
// "sync" on, receives the AOV images), DownloadPixels hands the images out.
//
// The node is claimed with "CLAIM:<id>" (granted by "LOCKED") and kept with
// "HB:<id>" heartbeats until the first payload. Payloads are frames of two
// little-endian u64 sizes and one zstd frame; every client frame gets a text
// reply, every node frame the acknowledgement "data received successfully!".
//
// Nothing the node sends is trusted: sizes are capped by what the client
// asked for before anything is allocated, a frame's images replace the
// earlier ones only when every requested AOV arrived exactly once at the
// render size, downloads never write past the destination, and every wait
// has a time limit. A failed step is logged in one line (the node's text
// quoted), closes the connection (the next FullyRebuild claims a node anew)
// and makes the operation report failure (FullyRebuild's success flag,
// LastSampleSucceeded); a failed frame adds no samples. No operation throws.
// The client's messages go through the remote log.
//
// The base RenderCore is fully built (it needs the shared device); its
// scene, AOV list, settings, resolution and sample count are what the remote
// client sends and keeps.

#include "RenderCore/RemoteOptions.h"
#include "RenderCore/RenderCore.h"
#include "Scene/Files/DataStream.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace orvane {

namespace net {
struct Endpoint;
}
namespace remote {
class RemoteConnection;
}

class RenderCoreRemote : public RenderCore {
public:
    // The phase of the protocol, written at each step.
    enum LocalState : uint32_t {
        DISCONNECTED = 0,
        DISCOVERING = 1,
        CLAIMING = 2,
        CONNECTED = 3,
        SENDING_SCENE = 4,
        SENDING_AOVS = 5,
        SENDING_SETTINGS = 6,
        RENDERING = 7,
        RECEIVING_PIXELS = 8,
        FRAME_COMPLETE = 9,
    };

    // Builds the base render core (throws as it does without a device), then
    // tries once to find and claim a node; without one it logs "unable to
    // connect at construction time" and FullyRebuild tries again.
    explicit RenderCoreRemote(INTEGRATOR_TYPE type, RemoteOptions options = {});
    // Stops the heartbeat and closes the connection (the node learns from
    // the close that the client is gone).
    ~RenderCoreRemote() override;

    // Records the size locally and in the settings keys "width" and "height"
    // (sent with the next settings payload); nothing is resized on the device.
    // A zero width or height is refused with an error.
    bool Resize(uint32_t width, uint32_t height) override;
    // One remote frame of `samples` samples; the second argument is not used.
    // True when the node rendered it and, with "sync" on, every requested
    // AOV's image arrived exactly once at width x height float4; only then
    // are the samples counted and the images replaced.
    bool Sample(uint32_t samples, uint32_t unused) override;
    // Copies the last image received for exactly that name, at most
    // width x height float4 (the destination's size). False for a name no
    // image was received for yet (no error: the node may not have sent it
    // yet) and, with an error, for a null destination.
    bool DownloadPixels(void *destination, const std::string &aovName) override;
    // The size the last Resize recorded, for every name: the node renders
    // every AOV at the render size.
    bool GetAOVResolution(const std::string &aovName, uint32_t &width, uint32_t &height) const override;
    // Sends the scene (claiming a node first when none is held). Success
    // when the node acknowledged it; no asset names, memory figures 0.
    BuildResult FullyRebuild() override;
    // Always true: preparation is the node's business.
    bool IsSamplingReady(bool synchronous) override;

    // A claimed connection on which nothing has failed.
    bool IsConnected() const;
    LocalState GetState() const { return state.load(); }
    // Whether the latest Sample completed its whole exchange.
    bool LastSampleSucceeded() const { return lastSampleSucceeded; }
    const std::string &ClientId() const { return client_id; }
    // The images received so far, by AOV name.
    const std::map<std::string, std::vector<float>> &ReceivedImages() const { return aov_images; }

    // One frame; false (connection closed) when it could not be sent whole.
    bool send_compression_data(const std::vector<uint8_t> &payload);
    // One node frame of at most `maxRawSize` bytes, acknowledged once
    // received whole; nothing on failure (logged as `what` + ": " + the
    // reason; connection closed).
    std::optional<std::vector<uint8_t>> receive_data(const std::string &what, uint64_t maxRawSize);
    // What follows a reply on the connection (see RemoteConnection).
    enum class AfterReply { Nothing, Reply, Frame };
    // One reply; true when accepted (at most 1024 bytes, "successfully" or
    // "Sample" in it). Otherwise logs label + ": " + what happened (the
    // node's text quoted) and closes the connection.
    bool receive_response(const std::string &label, RemoteOptions::Milliseconds timeout,
                          AfterReply next = AfterReply::Nothing);
    // The bytes `writer` wrote into a memory stream.
    static std::vector<uint8_t> serialize_data(const std::function<void(std::shared_ptr<MemoryDataStream>)> &writer);

protected:
    // Finds, connects and claims a node with a new client id; true when one
    // is claimed (the heartbeat then runs).
    bool discover_and_connect();
    std::vector<net::Endpoint> parse_node_list(const std::string &path);
    bool try_claim(const std::string &id);
    void start_heartbeat();
    void stop_heartbeat();
    void transition_to(LocalState next) { state = next; }
    // Logs nothing itself: closes the connection after a failed step.
    void CloseConnection();

private:
    struct SocketConfig;
    // The node list file this client reads.
    std::string NodeListPath() const;
    bool ConnectToOneOf(const std::vector<net::Endpoint> &nodes, bool fromNodeList);
    bool RunSample(uint32_t samples);
    // The name and image frames of one synced frame, one pair per entry of
    // `aovs`; true when each requested name arrived as often as requested
    // with width x height float4. Otherwise logs what was missing or wrong.
    bool ReceiveImages(const std::vector<std::string> &aovs, std::map<std::string, std::vector<float>> &received);
    BuildResult RunFullyRebuild();

    RemoteOptions options;
    std::unique_ptr<SocketConfig> socket_config;
    std::map<std::string, std::vector<float>> aov_images;
    std::string client_id;
    std::atomic<LocalState> state{DISCONNECTED};
    std::atomic<bool> heartbeat_running{false};
    std::thread heartbeat_thread;
    std::mutex heartbeatMutex;
    std::condition_variable heartbeatWake;
    bool lastSampleSucceeded = false;
};

} // namespace orvane
