#include "Integrator/Internal/MaterialHandler/MaterialHandler.h"

#include "Integrator/Internal/MaterialHandler/DefaultJITMaterialHandler.h"
#include "Integrator/Internal/MaterialHandler/UberMaterialHandler.h"
#include "Internal/Logger.h"
#include "Internal/Records/DeviceResource.h"
#include "Scene/ShaderGraph/ParameterBlock.h"
#include "Scene/ShaderGraph/ShaderNode.h"

namespace orvane {

std::unique_ptr<MaterialHandler> MaterialHandler::Create(compute::Device &device, compute::Stream &stream,
                                                         const DeviceResource *resource) {
    const size_t count = resource && resource->shading.materials ? resource->shading.materials->size() : 0;
    logger::message("this render has {} materials", count);
    // The count alone decides: a plan per material up to 128 materials, the
    // shared record-driven handler from 129 on.
    constexpr size_t kJITMaterialLimit = 128;
    std::unique_ptr<MaterialHandler> handler;
    if (count <= kJITMaterialLimit) handler = std::make_unique<DefaultJITMaterialHandler>();
    else handler = std::make_unique<UberMaterialHandler>();
    handler->resource = resource;
    handler->Build(device, stream, resource);
    return handler;
}

bool MaterialHandler::RefreshParameters(compute::Stream &stream) const {
    ParameterBlock &block = ShaderNode::ParametersOf(resource);
    block.Refresh();
    // Without a device block the plans read the host block itself.
    if (!resource || !resource->shading.parameterBlock) return true;
    return block.Upload(resource->shading.parameterBlock->view(), stream);
}

} // namespace orvane
