#include "Integrator/Internal/MaterialHandler/MaterialHandler.h"

#include "Integrator/Internal/MaterialHandler/DefaultJITMaterialHandler.h"
#include "Internal/Logger.h"
#include "RenderCore/Internal/DeviceResource.h"
#include "Scene/ShaderNode.h"

namespace orvane {

std::unique_ptr<MaterialHandler> MaterialHandler::Create(compute::Device &device, compute::Stream &stream,
                                                         const DeviceResource *resource) {
    const size_t count = resource && resource->materials ? resource->materials->size() : 0;
    logger::message("this render has {} materials", count);
    // Every count gets the per-material handler: the shared parameter-driven
    // handler for large tables is not part of this build.
    std::unique_ptr<MaterialHandler> handler = std::make_unique<DefaultJITMaterialHandler>();
    handler->resource = resource;
    handler->Build(device, stream, resource);
    return handler;
}

bool MaterialHandler::RefreshParameters(compute::Stream &stream) const {
    ShaderNode::Parameters().Refresh();
    // Without a device block the plans read the host block itself.
    if (!resource || !resource->parameterBlock) return true;
    return ShaderNode::UploadParameterBlock(resource->parameterBlock->view(), stream);
}

} // namespace orvane
