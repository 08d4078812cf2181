/*
 * Decides which parameter block and settings serve a plan build: those the device resource points
 * to, else process-wide ones held in function-local statics, which are created on first use.
 */
#include "Scene/ShaderGraph/ShaderNode.h"

#include "Internal/Records/DeviceResource.h"
#include "Scene/ShaderGraph/ParameterBlock.h"
#include "Scene/ShaderGraph/ShaderSettings.h"

namespace orvane {

namespace {
// Returns a reference to the pointer itself so that SetGlobalSettings can assign through it. Only
// the address is kept, so the settings object must outlive its use here.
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

ParameterBlock &ShaderNode::ParametersOf(const DeviceResource *resource) {
    // Block and settings fall back separately: a resource may supply one and still get the
    // process-wide other.
    return resource && resource->shading.hostParameters ? *resource->shading.hostParameters : Parameters();
}

const ShaderSettings &ShaderNode::SettingsOf(const DeviceResource *resource) {
    return resource && resource->shading.shaderSettings ? *resource->shading.shaderSettings : Settings();
}

// Acts on the process-wide block without looking at a resource's hostParameters.
void ShaderNode::ResetParameterBlock() { Parameters().Reset(); }

const std::vector<uint8_t> &ShaderNode::GetParameterBlockData() { return Parameters().Data(); }

bool ShaderNode::UploadParameterBlock(compute::ByteBufferView deviceBuffer, compute::Stream &stream) {
    return Parameters().Upload(deviceBuffer, stream);
}

} // namespace orvane
