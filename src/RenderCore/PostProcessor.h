#pragma once
// The host's progressive post-process graph: nodes of fog, denoising and bloom
// that a host composes and hands to a render core, which asks it for the AOVs
// it reads when the AOV buffers are built, initializes every node in each
// preparation and runs the root node after every sampling call. The host owns
// the graph; the render core keeps a pointer.

#include "Scene/PostProcessNode.h"
#include "Scene/ShaderGraph/NodeGraph.h"

#include <orvane/compute/Device.h>
#include <orvane/compute/Stream.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>

namespace orvane {

class DeviceResource;
struct KernelCamera;

class PostProcessor : public NodeGraph {
public:
    PostProcessor() = default;
    ~PostProcessor() override = default;

    // A new node of that type stored under `name`, replacing (and destroying)
    // a node of that name, of any type. An unknown type is refused: an error
    // is logged, the graph stays as it was and the result is null.
    PostProcessNode *CreateNode(PostProcessNodeType type, const std::string &name);
    // Stores a node made elsewhere under its own name, replacing one of that
    // name: the storage step of CreateNode, open for node classes outside the
    // core.
    PostProcessNode &AddNode(std::unique_ptr<PostProcessNode> node);

    // With a root node: initializes every node (in name order) for frames of
    // that size, remembers the root and the nodes it initialized and clears
    // the recompile flag. Without one: nothing.
    void Initialize(compute::Device &device, const DeviceResource *resource, uint32_t width, uint32_t height);
    // Runs the root node (only the root) on the frame just sampled; a root
    // that the last Initialize did not initialize does nothing.
    void Execute(const KernelCamera *camera, compute::Stream *stream, uint32_t firstSample, uint32_t sampleCount);
    // With a root node: adds the AOVs that every node reads.
    void GetRequiredAOVs(std::unordered_set<std::string> &aovs) const;
    // True when asked for, and when the graph has a root whose name or node
    // set differs from what the last Initialize saw: nodes created or
    // replaced since then have no device objects yet.
    bool NeedRecompile() const;
    // Makes the render core prepare again before the next frame.
    void RequestRecompile() { recompile = true; }

private:
    // The root name and the nodes, by name and serial number.
    struct Signature {
        std::string root;
        std::map<std::string, uint64_t> nodes;
        bool operator==(const Signature &) const = default;
    };
    Signature Current() const;

    bool recompile = false;
    bool initialized = false;
    Signature initializedWith;
};

} // namespace orvane
