#pragma once
// An evaluation plan: the form in which a shader graph runs. A plan is built
// once, when a material is compiled (PlanBuilder), and then run per shading
// point. Every decision that depends on the graph's structure, on int
// switches or on settings was taken while building; what is left is a flat
// list of steps over a small register file of float4 values.
//
// A run evaluates a batch of shading points ("lanes"; a single hit is a batch
// of one). Each step is one indirect call that loops over the lanes that are
// active at that point, so the cost of dispatching a step is shared by the
// batch and the lanes' work overlaps. No string look-up, no allocation and no
// virtual call happens while a plan runs. Inputs that were not baked into the
// plan are read from the parameter block at run time: new parameter values
// need a new upload of the block but no new plan.
//
// Operands. A step addresses its data with 32-bit operands: bits 30-31 give
// the space (0 the lane's registers, 1 the plan's constants, 2 the parameter
// block) and bits 0-29 the byte offset in it (16 bytes per register and per
// constant). Other operands (immediates, globals references, jump targets)
// are plain numbers whose meaning is the step's own.

#include "Internal/Records/ShaderGlobals.h"
#include "Internal/Records/ShadingRecordParts.h"

#include <orvane/compute/Math.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace orvane {

using compute::float2;
using compute::float3;
using compute::float4;
using compute::int4;
using compute::uint;
using compute::uint4;

class DeviceResource;
struct SurfaceClosure;
struct TransmissionClosure;
struct VolumeClosure;
struct VolumeInstance;

inline constexpr uint32_t kOperandSpaceShift = 30;
inline constexpr uint32_t kOperandOffsetMask = (1u << kOperandSpaceShift) - 1;
inline constexpr uint32_t kRegisterSpace = 0u << kOperandSpaceShift;
inline constexpr uint32_t kConstantSpace = 1u << kOperandSpaceShift;
inline constexpr uint32_t kParameterSpace = 2u << kOperandSpaceShift;
inline constexpr uint32_t kRegisterBytes = 16;

#if !defined(__GNUC__)
#error "shader plans use the vector extension of GCC and Clang"
#endif
// Four floats in one SIMD register, for steps that compute all components at
// once. Unlike the SSE intrinsic types it aliases only floats.
typedef float PlanQuad __attribute__((vector_size(16)));

struct PlanStep;
struct PlanFrame;

// Where a plan writes the custom AOVs of a shading point: the caller's arrays
// of eight AOV element offsets and eight values (MaterialInstance::
// WriteCustomAOV). Entries the plan does not write keep their contents.
struct CustomAOVOutput {
    int32_t *ids = nullptr;
    float3 *values = nullptr;
};

// Runs one step for the active lanes and returns the step to run next.
using StepFunction = const PlanStep *(*)(const PlanStep *step, PlanFrame &frame);

struct PlanStep {
    StepFunction run;
    const uint32_t *ops; // this step's operands, in the plan's operand pool
};

// One level of lane lists: the lanes active before a branch or switch, and
// the lanes of each of its parts.
struct LaneLevel {
    const uint16_t *parentActive;
    uint32_t parentCount;
    uint16_t *lists;   // part k at lists + k * lanes
    uint32_t *counts;  // lanes in part k
};

// The state of one run of a plan, handed to every step.
struct PlanFrame {
    const PlanStep *steps;
    // Registers are stored register by register: register r of lane l at
    // registers + r * 16 * lanes + l * 16, so that a step's operand for all
    // lanes is one base and a stride.
    std::byte *registers;
    // Per operand space (registers, constants, parameters): the address of
    // offset o for lane l is bases[s] + o * scales[s] + l * laneBytes[s].
    const std::byte *bases[3];
    uint32_t scales[3];
    uint32_t laneBytes[3];
    // The lanes the current step runs for.
    const uint16_t *active;
    uint32_t activeCount;
    // Lanes of the batch (the stride of the per-lane tables below).
    uint32_t lanes;
    // Shading globals of reference r and lane l at globals[r * lanes + l]:
    // reference 0 is the caller's, later ones copies (in scratchGlobals).
    const ShaderGlobals **globals;
    ShaderGlobals *scratchGlobals;
    SurfaceClosure *const *closures;
    TransmissionClosure *const *transmissions;
    VolumeClosure *const *volumeClosures;
    const VolumeInstance *const *volumes;
    CustomAOVOutput *const *customAOVs;
    const DeviceResource *resource;
    // Branch and switch levels.
    LaneLevel *levels;
    uint32_t depth;
};

// One lane of a run as a step body sees it: its registers, the constants and
// the parameter block, its globals and closures.
struct PlanLane {
    const PlanFrame &frame;
    uint32_t index;

    PlanLane(const PlanFrame &f, uint32_t lane) noexcept : frame{f}, index{lane} {}

    // The address of an operand's data (everything but the lane is the same
    // for all lanes of a step, so the compiler computes it once per step).
    const std::byte *Address(uint32_t op) const noexcept {
        const uint32_t space = op >> kOperandSpaceShift;
        return frame.bases[space] + (op & kOperandOffsetMask) * frame.scales[space] + index * frame.laneBytes[space];
    }

    // Reads a value of type T at an operand: int, uint and float from x,
    // float2 from x, y, float3 from x, y, z, float4 whole; bool is true where
    // the uint at x is not 0.
    template <typename T>
    T Read(uint32_t op) const noexcept {
        const std::byte *p = Address(op);
        if constexpr (std::is_same_v<T, bool>) {
            uint32_t v;
            std::memcpy(&v, p, 4);
            return v != 0;
        } else if constexpr (std::is_same_v<T, float3> || std::is_same_v<T, float4>) {
            const PlanQuad q = ReadQuad(op); // one 16-byte load, forwarded from the register's store
            if constexpr (std::is_same_v<T, float3>) return float3{q[0], q[1], q[2]};
            else return float4{q[0], q[1], q[2], q[3]};
        } else {
            T v;
            std::memcpy(&v, p, sizeof(T));
            return v;
        }
    }

    // The 16 bytes at an operand, and a store of 16 bytes to a register.
    PlanQuad ReadQuad(uint32_t op) const noexcept {
        PlanQuad q;
        std::memcpy(&q, Address(op), 16);
        return q;
    }
    void StoreQuad(uint32_t op, PlanQuad q) const noexcept { *reinterpret_cast<PlanQuad *>(&Register(op)) = q; }

    // The register of a register operand.
    float4 &Register(uint32_t op) const noexcept {
        return *reinterpret_cast<float4 *>(frame.registers + op * frame.lanes + index * kRegisterBytes);
    }

    // Stores into a register operand by the rules of published node outputs:
    // an int (or uint, bool) replaces the bits of x and leaves y, z, w; a
    // float fills all four; a float2 gives (x, y, 0, 0), a float3 (x, y, z, 0).
    // Vector stores write the whole register at once, so that the next step's
    // load of it is forwarded from the store instead of waiting for memory.
    void Store(uint32_t op, int v) const noexcept { std::memcpy(static_cast<void *>(&Register(op)), &v, 4); }
    void Store(uint32_t op, uint v) const noexcept { std::memcpy(static_cast<void *>(&Register(op)), &v, 4); }
    void Store(uint32_t op, bool v) const noexcept { Store(op, static_cast<uint>(v ? 1u : 0u)); }
    void Store(uint32_t op, float v) const noexcept { StoreWhole(op, v, v, v, v); }
    void Store(uint32_t op, float2 v) const noexcept { StoreWhole(op, v.x, v.y, 0.0f, 0.0f); }
    void Store(uint32_t op, float3 v) const noexcept { StoreWhole(op, v.x, v.y, v.z, 0.0f); }
    void Store(uint32_t op, float4 v) const noexcept { StoreWhole(op, v.x, v.y, v.z, v.w); }

    const ShaderGlobals &Globals(uint32_t ref) const noexcept { return *frame.globals[ref * frame.lanes + index]; }
    // Only references made by PlanBuilder::CopyGlobals (never 0) may be changed.
    ShaderGlobals &MutableGlobals(uint32_t ref) const noexcept {
        return frame.scratchGlobals[(ref - 1) * frame.lanes + index];
    }
    SurfaceClosure &Closure() const noexcept { return *frame.closures[index]; }
    TransmissionClosure &Transmission() const noexcept { return *frame.transmissions[index]; }
    VolumeClosure &VolumeClosureOf() const noexcept { return *frame.volumeClosures[index]; }
    const VolumeInstance &Volume() const noexcept { return *frame.volumes[index]; }
    const CustomAOVOutput &CustomAOVs() const noexcept { return *frame.customAOVs[index]; }
    const DeviceResource *Resource() const noexcept { return frame.resource; }

private:
    // One 16-byte store of a type that aliases only floats, so that the
    // compiler keeps a step's operand addresses in registers across lanes.
    void StoreWhole(uint32_t op, float x, float y, float z, float w) const noexcept {
        StoreQuad(op, PlanQuad{x, y, z, w});
    }
};

// What a run of one shading point reads and writes besides its registers.
struct ShadingPoint {
    const ShaderGlobals *globals = nullptr;
    // The two-dimensional sample of stochastic nodes.
    float2 u{};
    SurfaceClosure *closure = nullptr;
    TransmissionClosure *transmission = nullptr;
    VolumeClosure *volumeClosure = nullptr;
    const VolumeInstance *volume = nullptr;
    CustomAOVOutput *customAOVs = nullptr;
    const DeviceResource *resource = nullptr;
    // The parameter block as the plan reads it: the device parameter buffer,
    // or the host block itself. Must hold RequiredParameterBytes().
    const void *parameters = nullptr;
    size_t parameterBytes = 0;
};

// A batch of shading points: per-lane tables of `count` entries each (a
// table the plan does not use may be null), shared parameters and resource.
struct ShadingBatch {
    uint32_t count = 0;
    const ShaderGlobals *const *globals = nullptr;
    const float2 *u = nullptr; // null: (0, 0) for every lane
    SurfaceClosure *const *closures = nullptr;
    TransmissionClosure *const *transmissions = nullptr;
    VolumeClosure *const *volumeClosures = nullptr;
    const VolumeInstance *const *volumes = nullptr;
    CustomAOVOutput *const *customAOVs = nullptr;
    const DeviceResource *resource = nullptr;
    const void *parameters = nullptr;
    size_t parameterBytes = 0;
    // Receives the 16 bytes of the plan's result per lane; may be null.
    float4 *results = nullptr;
};

class ShaderPlan;

// The memory of runs: registers, copied globals and lane lists for a batch
// of lanes. Keep one per thread and reuse it; it grows when a plan or a batch
// needs more, and never allocates otherwise.
class PlanWorkspace {
public:
    void Prepare(const ShaderPlan &plan, uint32_t lanes);

private:
    friend class ShaderPlan;
    std::vector<float4> registers;
    std::vector<const ShaderGlobals *> globals;
    std::vector<ShaderGlobals> scratchGlobals;
    std::vector<uint16_t> laneLists;
    std::vector<uint32_t> laneCounts;
    std::vector<LaneLevel> levels;
    std::vector<uint16_t> identity;
};

class ShaderPlan {
public:
    static constexpr uint32_t kMaxRegisters = 1024;
    static constexpr uint32_t kMaxGlobals = 16;
    // The largest batch; larger batches are run in pieces of this size.
    static constexpr uint32_t kMaxLanes = 64;

    ShaderPlan() = default;
    // Steps point into the plan's own operand pool: plans move, never copy.
    ShaderPlan(ShaderPlan &&) noexcept = default;
    ShaderPlan &operator=(ShaderPlan &&) noexcept = default;
    ShaderPlan(const ShaderPlan &) = delete;
    ShaderPlan &operator=(const ShaderPlan &) = delete;

    // Runs the plan for every lane of the batch. A plan that failed to build
    // runs nothing (and gives zero results).
    void Run(const ShadingBatch &batch, PlanWorkspace &workspace) const;
    // Runs one shading point (with a workspace of the calling thread) and
    // returns the 16 bytes at the result operand, zero without a result.
    float4 Run(const ShadingPoint &point) const;

    bool Valid() const { return valid; }
    const std::string &Name() const { return name; }
    size_t StepCount() const { return steps.size(); }
    uint32_t RegisterCount() const { return registerCount; }
    uint32_t GlobalsCount() const { return globalsCount; }
    // Bytes of the parameter block that the plan's operands reach.
    uint32_t RequiredParameterBytes() const { return requiredParameterBytes; }
    bool HasResult() const { return hasResult; }
    // Some step reads the shading record's light sample (sg.lightSample).
    bool ReadsLightSample() const { return readsLightSample; }
    // The optional parts of the shading record (ShadingRecordParts.h) that
    // some step reads; a plan that failed to build reads nothing.
    unsigned RecordReads() const { return recordReads; }
    // The plan fills one surface closure for every hit but its shading normal
    // and back-facing flag, which are the shading record's, and returns one
    // result (PlanBuilder::NoteFrameOnlyClosure): its closure can be filled
    // once and copied.
    bool FillsFrameOnlyClosure() const { return frameOnlyClosure; }

private:
    friend class PlanBuilder;
    friend class PlanWorkspace;
    void RunPiece(const ShadingBatch &batch, uint32_t first, uint32_t count, PlanWorkspace &workspace) const;

    std::string name;
    std::vector<PlanStep> steps;
    std::vector<uint32_t> pool;
    std::vector<float4> constants;
    // Registers that must be zero when a lane starts (byte offsets); the
    // others are written before they are read. Register 0 takes the sample.
    std::vector<uint32_t> zeroed;
    uint32_t registerCount = 1;
    uint32_t globalsCount = 1;
    uint32_t maxDepth = 0;
    uint32_t maxParts = 0; // largest number of lane lists of one level
    uint32_t requiredParameterBytes = 0;
    uint32_t result = 0;
    bool hasResult = false;
    bool valid = false;
    bool readsLightSample = false;
    unsigned recordReads = 0;
    bool frameOnlyClosure = false;
};

} // namespace orvane
