#include "RenderCore/PostProcessor.h"

#include "Internal/Logger.h"
#include "Scene/Camera.h"
#include "Scene/Internal/PostProcessBloom.h"

#include <stdexcept>

namespace orvane {

PostProcessNode &PostProcessor::CreateNode(PostProcessNodeType type, const std::string &name) {
    if (type == POST_PROCESS_BLOOM) return AddNode(std::make_unique<PostProcessBloom>(name));
    const std::string message = "post-process node type " + std::to_string(static_cast<int>(type)) +
                                " is not available in this build (node \"" + name + "\")";
    logger::error("{}", message);
    throw std::invalid_argument(message);
}

PostProcessNode &PostProcessor::AddNode(std::unique_ptr<PostProcessNode> node) {
    PostProcessNode &stored = *node;
    // The new node is in place before the old one of that name goes.
    std::unique_ptr<GraphNode> previous = std::move(nodes[node->Id()]);
    nodes[stored.Id()] = std::move(node);
    return stored;
}

void PostProcessor::Initialize(compute::Device &device, const DeviceResource *resource, uint32_t width,
                               uint32_t height) {
    if (!RootNode()) return;
    for (auto &[name, node] : nodes)
        static_cast<PostProcessNode &>(*node).Initialize(device, resource, width, height, nodes);
    recompile = false;
}

void PostProcessor::Execute(const KernelCamera *camera, compute::Stream *stream, uint32_t firstSample,
                            uint32_t sampleCount) {
    const auto &root = RootNode();
    if (!root || !camera || !stream) return;
    static_cast<PostProcessNode &>(*root).Execute(*camera, firstSample, *stream, sampleCount);
}

void PostProcessor::GetRequiredAOVs(std::unordered_set<std::string> &aovs) const {
    if (!RootNode()) return;
    for (const auto &[name, node] : nodes) static_cast<const PostProcessNode &>(*node).GetRequiredAOVs(aovs);
}

} // namespace orvane
