#pragma once
// The base of the post-process graph's nodes (fog, denoiser, bloom). They are
// graph nodes with parameters and links like shader nodes, but they build no
// plan: they own device shaders and run them on a stream after every frame,
// on the render core's AOVs in place. Image inputs and outputs are
// parameters of GRAPH_DATA_IMAGE, which carry no value and exist only to be
// linked.
//
// The render core hands the nodes averages: while the root runs, "beauty"
// and the AOVs the graph requested hold the means of their samples, and a
// node writes means into "beauty" (and "fog"), which the core turns back
// into sums afterwards.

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
    explicit PostProcessNode(std::string name) : GraphNode{std::move(name)}, serial{NextSerial()} {}

    // Creates the node's device objects for images of the given size.
    virtual void Initialize(compute::Device &device, const DeviceResource *resource, uint32_t width, uint32_t height,
                            const NodeMap &nodes) = 0;
    // Records the node's work for the frame just sampled on the stream.
    // firstSample: the samples accumulated before the frame (0 after a
    // restart); sampleCount: the samples the frame added.
    virtual void Execute(const KernelCamera &camera, uint32_t firstSample, compute::Stream &stream,
                         uint32_t sampleCount) = 0;
    virtual PostProcessNodeType Type() const = 0;
    // Adds the AOVs the node reads.
    virtual void GetRequiredAOVs(std::unordered_set<std::string> &aovs) const {}

    // The node's result for downstream nodes; none in the base.
    const PostProcessData *Output() const { return output; }
    // Unique among the nodes of the process, so that a graph can tell a node
    // from the one it replaced, whatever their addresses.
    uint64_t Serial() const noexcept { return serial; }

protected:
    // A parameter's stored float; 0, the value of a fresh parameter, when
    // the node has no such input.
    float FloatInput(const std::string &name) const {
        const auto it = Inputs().find(name);
        return it == Inputs().end() ? 0.0f : it->second.floatValue;
    }

    const PostProcessData *output = nullptr;

private:
    static uint64_t NextSerial() noexcept;
    uint64_t serial;
};

} // namespace orvane
