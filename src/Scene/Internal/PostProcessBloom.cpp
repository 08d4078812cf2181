#include "Scene/Internal/PostProcessBloom.h"

#include "Internal/Logger.h"

namespace orvane {

PostProcessBloom::PostProcessBloom(std::string name) : PostProcessNode{std::move(name)} {
    AddInput("in", NodeParam{GRAPH_DATA_IMAGE});
    AddInput("intensity", 1.0f);
    AddInput("threshold", 0.0f);
    AddInput("scale", 1.0f);
    AddOutput("out", NodeParam{GRAPH_DATA_IMAGE});
}

PostProcessBloom::~PostProcessBloom() = default;

// The bloom shaders come with the post-processing stack; until it provides
// them the node says so instead of passing the image on unbloomed in silence.
void PostProcessBloom::Initialize(compute::Device &, const DeviceResource *, uint32_t, uint32_t, const NodeMap &) {
    logger::error("post-process node [{}]: bloom is not available in this build", Id());
}

void PostProcessBloom::Execute(const KernelCamera &, uint32_t, compute::Stream &, uint32_t) {
    logger::error("post-process node [{}]: bloom is not available in this build", Id());
}

} // namespace orvane
