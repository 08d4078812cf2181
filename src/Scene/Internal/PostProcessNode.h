#pragma once
// The base of the post-process graph's nodes (fog, denoiser, bloom). They are
// graph nodes with parameters and links like shader nodes, but they build no
// plan: they own device shaders and run them on a stream after every frame.
// Image inputs and outputs are parameters of GRAPH_DATA_IMAGE, which carry no
// value and exist only to be linked.

#include "Scene/ShaderGraph/NodeGraph.h"

#include <orvane/compute/Device.h>
#include <orvane/compute/Stream.h>

#include <cstdint>
#include <string>
#include <unordered_set>

namespace orvane {

class DeviceResource;
struct KernelCamera;
struct PostProcessData;

enum PostProcessNodeType : int32_t {
    POST_PROCESS_FOG = 0,
    POST_PROCESS_DENOISER = 1,
    POST_PROCESS_BLOOM = 2,
};

class PostProcessNode : public GraphNode {
public:
    explicit PostProcessNode(std::string name) : GraphNode{std::move(name)} {}

    // Creates the node's device objects for images of the given size.
    virtual void Initialize(compute::Device &device, const DeviceResource *resource, uint32_t width, uint32_t height,
                            const NodeMap &nodes) = 0;
    virtual void Execute(const KernelCamera &camera, uint32_t frameIndex, compute::Stream &stream,
                         uint32_t sampleCount) = 0;
    virtual PostProcessNodeType Type() const = 0;
    // Adds the AOVs the node reads.
    virtual void GetRequiredAOVs(std::unordered_set<std::string> &aovs) const {}

    // The node's result for downstream nodes; none in the base.
    const PostProcessData *Output() const { return output; }

protected:
    const PostProcessData *output = nullptr;
};

} // namespace orvane
