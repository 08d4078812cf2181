/*
 * Carries primvar bindings from the resource's geometry tables into plan steps and reads them back
 * per hit. Bindings looks them up while a plan is built and AppendBindingOps flattens them to
 * operands; at run time FindPrimvar decodes those operands to a buffer number, which PrimvarBuffer
 * turns into a view. Writer and reader must agree on the operand order.
 */
#include "Scene/ShaderGraph/PrimvarAccessNode.h"

#include "Internal/Records/DeviceResource.h"

#include <orvane/compute/BindlessArray.h>

namespace orvane {

std::vector<PrimvarBinding> PrimvarAccessNode::Bindings(const PlanBuilder &plan, const std::string &primvar) const {
    const DeviceResource *resource = plan.Resource();
    if (!resource || primvar.empty()) return {};
    const auto &table = resource->geometry.meshData.primvarBindings;
    const auto material = table.find(GraphName());
    if (material == table.end()) return {};
    const auto bindings = material->second.find(primvar);
    return bindings == material->second.end() ? std::vector<PrimvarBinding>{} : bindings->second;
}

void PrimvarAccessNode::AppendBindingOps(PlanBuilder &plan, const std::vector<PrimvarBinding> &bindings,
                                         std::vector<uint32_t> &ops) const {
    for (const PrimvarBinding &b : bindings) {
        // The two range ends become operands that must be read through the lane, unlike the plain
        // numbers pushed after them.
        ops.push_back(CreateAndLoad<uint>(plan, b.firstInstance));
        ops.push_back(CreateAndLoad<uint>(plan, b.endInstance));
        ops.push_back(b.bufferIndex);
        ops.push_back(static_cast<uint32_t>(b.varying));
    }
}

FoundPrimvar FindPrimvar(const uint32_t *ops, uint32_t count, const PlanLane &lane, uint32_t instance) {
    FoundPrimvar found;
    for (uint32_t i = 0; i < count; ++i, ops += kPrimvarBindingOps) {
        const uint32_t first = lane.Read<uint>(ops[0]), end = lane.Read<uint>(ops[1]);
        // The end is exclusive and the scan goes on after a match: with ranges [0, 10) and [4, 6)
        // in that order, instance 5 takes the second and instance 7 the first.
        if (instance >= first && instance < end) found = FoundPrimvar{ops[2], ops[3], first};
    }
    return found;
}

compute::ByteBufferView PrimvarBuffer(const DeviceResource *resource, uint32_t buffer) {
    if (!resource || !resource->geometry.geometryBindless || buffer == kNoPrimvarBuffer) return {};
    const compute::BindlessArrayView view = resource->geometry.geometryBindless->view();
    // The number is tested against the array size before a slot is computed from it.
    if (!PrimvarBufferFits(view.size(), buffer)) return {};
    const size_t slot = PrimvarBufferSlot(view.size(), buffer);
    return view.has_buffer(slot) ? view.byte_buffer(slot) : compute::ByteBufferView{};
}

} // namespace orvane
