#pragma once
// The base of nodes that read primitive variables; the device scene build asks
// a material's graph which primvars its meshes must carry, uploads them as
// byte buffers (buffer k at PrimvarBufferSlot) and files a
// PrimvarBinding per material, primvar and instance range.
//
// While a plan is built a node finds its material's bindings of a primvar;
// the instance ranges go into the parameter block (so instancing edits need no
// new plan), buffer numbers and varying classes into the step as immediates.
// Per hit, the last binding whose range holds the hit's instance wins.

#include "Internal/Records/GeometryRecords.h"
#include "Scene/ShaderGraph/ExecutableNode.h"

#include <orvane/compute/Buffer.h>

#include <string>
#include <unordered_set>
#include <vector>

namespace orvane {

// Operands of one binding in a step: its instance range (two parameter-block
// uints), then its buffer number and varying class as immediates.
inline constexpr uint32_t kPrimvarBindingOps = 4;
inline constexpr uint32_t kNoPrimvarBuffer = 0xFFFFFFFFu;

struct FoundPrimvar {
    uint32_t buffer = kNoPrimvarBuffer; // kNoPrimvarBuffer: no binding covers the instance
    uint32_t varying = 0;
    uint32_t firstInstance = 0;
};

class PrimvarAccessNode : public ExecutableNode {
public:
    using ExecutableNode::ExecutableNode;

    // Adds the names of the primvars the node reads.
    virtual void GetPrimvarNames(std::unordered_set<std::string> &names) const = 0;

protected:
    // The bindings of `primvar` for the material that owns this node, in
    // upload order; empty without a resource or binding.
    std::vector<PrimvarBinding> Bindings(const PlanBuilder &plan, const std::string &primvar) const;
    // Appends kPrimvarBindingOps operands per binding.
    void AppendBindingOps(PlanBuilder &plan, const std::vector<PrimvarBinding> &bindings,
                          std::vector<uint32_t> &ops) const;
};

// The binding among `count` bindings at `ops` (as AppendBindingOps wrote
// them) that covers `instance`; the last one wins.
FoundPrimvar FindPrimvar(const uint32_t *ops, uint32_t count, const PlanLane &lane, uint32_t instance);

// The byte buffer of primvar buffer `buffer` in the resource's geometry
// array; empty when the slot holds none.
compute::ByteBufferView PrimvarBuffer(const DeviceResource *resource, uint32_t buffer);

} // namespace orvane
