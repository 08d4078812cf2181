/*
 * Serves a named primvar as a node output in two phases. While the plan is built, Execute runs the
 * upstream nodes, looks up the bindings of the stored name, fixes the output as int or float3 and
 * packs one operand list. For a hit, PrimvarStep decodes that list, samples a grid or reads the
 * elements of the instance's binding, and stores the default when there is nothing to read. The
 * list's layout is the contract between the phases.
 */
#include "Scene/Internal/PrimvarReaderNode.h"

#include "Internal/NodeRegistry.h"
#include "Internal/Records/DeviceKeys.h"
#include "Internal/Utility/KernelConversion.h"
#include "Scene/Internal/StandardVolumeNode.h"

namespace orvane {

namespace {

// Bytes per element by PrimvarDataType (float, float2, float3, float4, int).
constexpr uint32_t kStride[5] = {4, 8, 16, 16, 4};

// Immediates, operands, then the bindings.
enum PrimvarOp : uint32_t { kMode, kDataType, kGrid, kBindingCount, kGlobals, kDefault, kDefaultInt, kOut, kBindings };

// Does no range check of its own: Widened compares offset and size first, and a new caller must do
// the same.
template <typename T>
T Element(compute::ByteBufferView buffer, size_t offset) {
    return buffer.read<T>(offset);
}

// A read primvar value widened to a float4 the way a published output of
// its own type would be.
float4 Widened(uint32_t dataType, compute::ByteBufferView buffer, size_t element, bool &ok) {
    const size_t offset = element * kStride[dataType];
    // A float3 needs 12 of its 16 bytes, so a last element without padding still counts: element 5
    // starts at 80 and fits a buffer of 92 bytes.
    ok = buffer.data() && offset + (dataType == 2 ? 12u : kStride[dataType]) <= buffer.size();
    if (!ok) return float4{0.0f};
    switch (dataType) {
        case 0: return float4{Element<float>(buffer, offset)};
        case 1: { const float2 v = Element<float2>(buffer, offset); return float4{v.x, v.y, 0.0f, 0.0f}; }
        case 2: { const float3 v = Element<float3>(buffer, offset); return float4{v.x, v.y, v.z, 0.0f}; }
        case 3: return Element<float4>(buffer, offset);
        // The bits are read unsigned and cast to int to recover the sign: 0xFFFFFFFF becomes -1.0.
        default: return float4{static_cast<float>(static_cast<int>(Element<uint>(buffer, offset)))};
    }
}

// Leaves the length check to PrimvarStep, because ReadAndInterpolateVertex answers a short buffer
// with zero, which can't be told from a stored zero.
float4 Interpolated(uint32_t dataType, compute::ByteBufferView buffer, const ShaderGlobals &sg) {
    switch (dataType) {
        case 0: return float4{ReadAndInterpolateVertex<float>(buffer, sg)};
        case 1: { const float2 v = ReadAndInterpolateVertex<float2>(buffer, sg); return float4{v.x, v.y, 0.0f, 0.0f}; }
        case 2: { const float3 v = ReadAndInterpolateVertex<float3>(buffer, sg); return float4{v.x, v.y, v.z, 0.0f}; }
        case 3: return ReadAndInterpolateVertex<float4>(buffer, sg);
        default: return float4{static_cast<float>(static_cast<int>(ReadAndInterpolateVertex<uint>(buffer, sg)))};
    }
}

void Publish(const PlanLane &l, uint32_t out, bool asInt, const float4 &v) {
    if (asInt) l.Store(out, float_to_int(v.x));
    else l.Store(out, v);
}

void PrimvarStep(const uint32_t *ops, const PlanLane &l) {
    const ShaderGlobals &sg = l.Globals(ops[kGlobals]);
    const bool asInt = ops[kMode] != 0;
    const auto fallback = [&] {
        if (asInt) l.Store(ops[kOut], l.Read<int>(ops[kDefaultInt]));
        else l.Store(ops[kOut], l.Read<float3>(ops[kDefault]));
    };
    // In a volume, primitiveIndex carries flags instead of a triangle: bit 16 + k is set when grid
    // k can be sampled, so heat (k = 2) tests bit 18. The sentinel is compared first so that it
    // never becomes a shift count.
    if (sg.type == SHADER_GLOBAL_VOLUME) {
        const uint32_t k = ops[kGrid];
        if (k != kNoPrimvarBuffer && (sg.primitiveIndex & (1u << (16u + k))) != 0u) {
            const int slot = static_cast<int>(VolumeGridSlot(sg.instanceIndex, k));
            Publish(l, ops[kOut], asInt, float4{SampleVDB(sg.objectPosition, l.Resource(), slot)});
        } else {
            fallback();
        }
        return;
    }
    const FoundPrimvar found = FindPrimvar(ops + kBindings, ops[kBindingCount], l, sg.instanceIndex);
    const compute::ByteBufferView buffer = PrimvarBuffer(l.Resource(), found.buffer);
    const uint32_t dataType = ops[kDataType];
    // Tested ahead of the element type, so an instance without a binding gets the default and not
    // the zero below.
    if (found.buffer == kNoPrimvarBuffer) {
        fallback();
        return;
    }
    // Must stay ahead of the reads, since kStride has five entries and is indexed unchecked.
    if (dataType > 4u) { // an element type no buffer holds: nothing read
        Publish(l, ops[kOut], asInt, float4{0.0f});
        return;
    }
    bool ok = true;
    float4 v;
    switch (found.varying) {
        case 0: v = Widened(dataType, buffer, 0, ok); break;
        // Elements count from the binding's first instance: with firstInstance 10, a hit on
        // instance 12 reads element 2.
        case 1: v = Widened(dataType, buffer, sg.instanceIndex - found.firstInstance, ok); break;
        case 2: v = Widened(dataType, buffer, sg.primitiveIndex, ok); break;
        default:
            // Corners lie three in a row per triangle. Triangle 2 of a float3 primvar needs (2 * 3
            // + 3) * 16 = 144 bytes; size_t keeps the product from wrapping at 32 bits.
            ok = buffer.data() && (size_t{sg.primitiveIndex} * 3u + 3u) * kStride[dataType] <= buffer.size();
            if (ok) v = Interpolated(dataType, buffer, sg);
            break;
    }
    // A buffer shorter than the element it should hold reads as no primvar.
    if (!ok) fallback();
    else Publish(l, ops[kOut], asInt, v);
}

const node_registry::AutoRegister primvarReaderNodeRegistration{
    "primvar_read", [](const std::string &name) -> ShaderNode * { return new PrimvarReaderNode(name); }};

} // namespace

template <typename T>
T ReadAndInterpolateVertex(compute::ByteBufferView buffer, const ShaderGlobals &sg) {
    constexpr size_t size = std::is_same_v<T, float3> ? 16u : sizeof(T);
    constexpr size_t bytes = std::is_same_v<T, float3> ? 12u : sizeof(T);
    const size_t first = size_t{sg.primitiveIndex} * 3u * size;
    // The last corner is counted without padding: triangle 1 of floats starts at 12 and needs 12 +
    // 8 + 4 = 24 bytes.
    if (!buffer.data() || first + 2u * size + bytes > buffer.size()) return T{};
    const float b1 = sg.barycentrics.x, b2 = sg.barycentrics.y;
    // Corners become floats before the weights apply, and the sum loses its fraction: 1, 2, 4 with
    // b1 0.25 and b2 0.5 give 2.75, returned as 2.
    if constexpr (std::is_same_v<T, uint>) {
        const float e0 = static_cast<float>(buffer.read<uint>(first));
        const float e1 = static_cast<float>(buffer.read<uint>(first + size));
        const float e2 = static_cast<float>(buffer.read<uint>(first + 2u * size));
        return float_to_uint(((1.0f - b1) - b2) * e0 + b1 * e1 + b2 * e2);
    } else {
        return ((1.0f - b1) - b2) * buffer.read<T>(first) + b1 * buffer.read<T>(first + size) +
               b2 * buffer.read<T>(first + 2u * size);
    }
}

// The template's body lives in this source file, so other sources can link to these five types;
// another T needs its own line here.
template uint ReadAndInterpolateVertex<uint>(compute::ByteBufferView, const ShaderGlobals &);
template float ReadAndInterpolateVertex<float>(compute::ByteBufferView, const ShaderGlobals &);
template float2 ReadAndInterpolateVertex<float2>(compute::ByteBufferView, const ShaderGlobals &);
template float3 ReadAndInterpolateVertex<float3>(compute::ByteBufferView, const ShaderGlobals &);
template float4 ReadAndInterpolateVertex<float4>(compute::ByteBufferView, const ShaderGlobals &);

PrimvarReaderNode::PrimvarReaderNode(std::string name) : PrimvarAccessNode{std::move(name)} {
    AddInput("name", NodeParam{std::string{}});
    AddInput("default", float3{0.0f, 0.0f, 0.0f});
    AddInput("default_int", 0);
    AddInput("mode", 0);
    AddOutput("out", float3{0.0f, 0.0f, 1.0f});
}

const std::string &PrimvarReaderNode::TypeToken() const {
    static const std::string token = "primvar_read";
    return token;
}

void PrimvarReaderNode::GetPrimvarNames(std::unordered_set<std::string> &names) const {
    const auto name = Inputs().find("name");
    if (name != Inputs().end() && !name->second.stringValue.empty()) names.insert(name->second.stringValue);
}

void PrimvarReaderNode::Execute(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes, ExecutedSet &executed,
                                VariableMap &variables, const std::string &label) const {
    ExecutableNode::Execute(plan, sg, nodes, executed, variables, label);
    const auto nameParam = Inputs().find("name");
    const std::string name = nameParam == Inputs().end() ? std::string{} : nameParam->second.stringValue;
    const auto modeParam = Inputs().find("mode");
    // The stored value decides, since the output's type has to be known while the plan is built.
    const int mode = modeParam == Inputs().end() ? 0 : modeParam->second.intValue;
    uint32_t grid = kNoPrimvarBuffer;
    if (name == "density") grid = 0;
    else if (name == "temperature") grid = 1;
    else if (name == "heat") grid = 2;

    const std::vector<PrimvarBinding> bindings = Bindings(plan, name);
    // The last binding's element type serves the whole node.
    const uint32_t dataType = bindings.empty() ? 0u : static_cast<uint32_t>(bindings.back().dataType);
    const Var<float3> fallback = GetParam<float3>("default", plan, variables, label);
    const Var<int> fallbackInt = GetParam<int>("default_int", plan, variables, label);
    ComputeVariable &out = Output(variables, plan, "out", label);
    const uint32_t outOp = mode != 0 ? out.Publish<int>(plan) : out.Publish<float3>(plan);
    // Must follow the order of PrimvarOp: these eight entries fill slots 0 to 7, and the bindings
    // appended next start at kBindings = 8, where the step looks for them.
    std::vector<uint32_t> ops{mode != 0 ? 1u : 0u, dataType, grid, static_cast<uint32_t>(bindings.size()),
                              sg, fallback, fallbackInt, outOp};
    AppendBindingOps(plan, bindings, ops);
    plan.Emit<&PrimvarStep>(ops);
}

} // namespace orvane
