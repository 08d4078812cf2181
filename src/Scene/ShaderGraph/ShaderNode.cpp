#include "Scene/ShaderGraph/ShaderNode.h"

#include "Scene/ShaderGraph/ParameterBlock.h"
#include "Scene/ShaderGraph/ShaderSettings.h"

namespace orvane {

namespace {
const ShaderSettings *&GlobalSettings() {
    static const ShaderSettings *settings = nullptr;
    return settings;
}
} // namespace

ShaderNode::ShaderNode(std::string name) : GraphNode{std::move(name)} {}

ShaderNode::~ShaderNode() = default;

void ShaderNode::SetGlobalSettings(const ShaderSettings *settings) { GlobalSettings() = settings; }

const ShaderSettings &ShaderNode::Settings() {
    static const ShaderSettings defaults;
    const ShaderSettings *settings = GlobalSettings();
    return settings ? *settings : defaults;
}

ParameterBlock &ShaderNode::Parameters() {
    static ParameterBlock block;
    return block;
}

void ShaderNode::ResetParameterBlock() { Parameters().Reset(); }

const std::vector<uint8_t> &ShaderNode::GetParameterBlockData() { return Parameters().Data(); }

bool ShaderNode::UploadParameterBlock(compute::ByteBufferView deviceBuffer, compute::Stream &stream) {
    return Parameters().Upload(deviceBuffer, stream);
}

} // namespace orvane
