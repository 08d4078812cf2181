/*
 * Manages the nodes of a post-process graph and tracks which of them are ready to run. Initialize
 * prepares the nodes and records a signature of the root name and node serials; NeedRecompile and
 * Execute compare the present graph with that record. Nodes may thus be added or replaced at any
 * time, and the change shows up as a mismatch until the next Initialize.
 */
#include "RenderCore/PostProcessor.h"

#include "Internal/Logger.h"
#include "Scene/Camera.h"
#include "Scene/Internal/PostProcessBloom.h"
#include "Scene/Internal/PostProcessDenoiser.h"
#include "Scene/Internal/PostProcessFog.h"


namespace orvane {

PostProcessNode *PostProcessor::CreateNode(PostProcessNodeType type, const std::string &name) {
    switch (type) {
    case POST_PROCESS_FOG: return &AddNode(std::make_unique<PostProcessFog>(name));
    case POST_PROCESS_DENOISER: return &AddNode(std::make_unique<PostProcessDenoiser>(name));
    case POST_PROCESS_BLOOM: return &AddNode(std::make_unique<PostProcessBloom>(name));
    }
    logger::error("PostProcessor::CreateNode: post-process node type {} does not exist (node \"{}\"); the graph "
                  "stays as it was",
                  static_cast<int>(type), name);
    return nullptr;
}

// The node must not be null, since its Id is the key. The returned reference stays good after the
// move because only ownership changes hands; a replaced node is destroyed when this function
// returns.
PostProcessNode &PostProcessor::AddNode(std::unique_ptr<PostProcessNode> node) {
    PostProcessNode &stored = *node;
    // The new node is in place before the old one of that name goes.
    std::unique_ptr<GraphNode> previous = std::move(nodes[node->Id()]);
    nodes[stored.Id()] = std::move(node);
    return stored;
}

// Serials are compared rather than addresses because a new node may be allocated where a destroyed
// one was. The downcast relies on the graph holding nothing but PostProcessNode objects.
PostProcessor::Signature PostProcessor::Current() const {
    Signature s;
    s.root = rootName;
    for (const auto &[name, node] : nodes) s.nodes.emplace(name, static_cast<const PostProcessNode &>(*node).Serial());
    return s;
}

void PostProcessor::Initialize(compute::Device &device, const DeviceResource *resource, uint32_t width,
                               uint32_t height) {
    if (!RootNode()) return;
    for (auto &[name, node] : nodes)
        static_cast<PostProcessNode &>(*node).Initialize(device, resource, width, height, nodes);
    // Recorded after the loop, so the signature covers nodes that have all been through their
    // Initialize.
    initializedWith = Current();
    initialized = true;
    recompile = false;
}

bool PostProcessor::NeedRecompile() const {
    if (recompile) return true;
    if (!RootNode()) return false; // a graph without a root does nothing
    return !initialized || !(Current() == initializedWith);
}

// Checks only the root's serial. If the root was initialized with serial 7 and then replaced under
// the same name by one with serial 9, the call does nothing until Initialize has run again.
void PostProcessor::Execute(const KernelCamera *camera, compute::Stream *stream, uint32_t firstSample,
                            uint32_t sampleCount) {
    const auto &root = RootNode();
    if (!root || !camera || !stream || !initialized) return;
    // A root that is not the node the last Initialize saw under that name
    // (or that it did not see at all) has no device objects.
    const auto it = initializedWith.nodes.find(rootName);
    if (it == initializedWith.nodes.end() || it->second != static_cast<const PostProcessNode &>(*root).Serial()) return;
    static_cast<PostProcessNode &>(*root).Execute(*camera, firstSample, *stream, sampleCount);
}

// Asks all nodes, not just the root, because the others may feed it and need their AOVs rendered
// too.
void PostProcessor::GetRequiredAOVs(std::unordered_set<std::string> &aovs) const {
    if (!RootNode()) return;
    for (const auto &[name, node] : nodes) static_cast<const PostProcessNode &>(*node).GetRequiredAOVs(aovs);
}

} // namespace orvane
