#pragma once
// Builds one ShaderPlan. Node operations take the builder where the kernel
// language would take the kernel under construction: instead of recording
// kernel statements they append steps, and instead of kernel variables they
// pass Var<T> handles (operands) between them.
//
// A node writes a step as a plain function for one lane and emits it; the
// plan runs it for every active lane of a batch:
//
//     static void Scale(const uint32_t *ops, const PlanLane &lane) {
//         lane.Store(ops[2], lane.Read<float3>(ops[0]) * lane.Read<float>(ops[1]));
//     }
//     plan.Emit<&Scale>({color, amount, out.Publish<float3>(plan)});
//
// Handles returned by GetParam or Constant are read-only. A step writes only
// registers it was given by New, Temporary, Copy or ComputeVariable::Publish,
// and a step given a Publish or Temporary register writes it every time it
// runs for a lane (write the fresh value, zero, where there is nothing else
// to store): registers written that way need no clearing per lane.
//
// Control flow that must contain the steps of other nodes (a side chosen per
// hit, a stochastic layer, a switch over a linked index) uses If/Else/EndIf
// and BeginSwitch/Case/Default/EndSwitch: the lanes of a batch are split by
// the condition and each part runs with its own lanes. Branching inside one
// node's own arithmetic is an ordinary `if` in its step function.

#include "Scene/ShaderGraph/ShaderDiagnostics.h"
#include "Scene/ShaderGraph/ShaderPlan.h"
#include "Scene/ShaderGraph/ShaderSettings.h"

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace orvane {

class ParameterBlock;

// A value of the plan being built: a register, a plan constant or a
// parameter-block slot holding a T (int, uint, bool, float, float2, float3 or
// float4).
template <typename T>
struct Var {
    uint32_t operand = 0;
    constexpr operator uint32_t() const noexcept { return operand; }
    constexpr bool IsRegister() const noexcept { return (operand >> kOperandSpaceShift) == 0; }
    constexpr bool IsConstant() const noexcept { return (operand & ~kOperandOffsetMask) == kConstantSpace; }
    constexpr bool IsParameter() const noexcept { return (operand & ~kOperandOffsetMask) == kParameterSpace; }
};

// Reference number of a ShaderGlobals record of the plan (0: the caller's).
struct GlobalsRef {
    uint32_t index = 0;
    constexpr operator uint32_t() const noexcept { return index; }
};

class PlanBuilder {
public:
    using LaneBody = void (*)(const uint32_t *ops, const PlanLane &lane);

    // `diagnostics` collects the problems of the material being compiled (one
    // record may serve all plans of a material); null gives the builder its
    // own, named after the plan. The builder keeps a copy of `settings`, or
    // when null of the resource's (ShaderNode::SettingsOf), and its nodes
    // consult that copy; its nodes take their parameter slots in the
    // resource's block (ShaderNode::ParametersOf). A render core's plans so
    // share nothing mutable with another core's built at the same time.
    explicit PlanBuilder(std::string planName, ShaderDiagnostics *diagnostics = nullptr,
                         const DeviceResource *resource = nullptr, const ShaderSettings *settings = nullptr);
    PlanBuilder(const PlanBuilder &) = delete;
    PlanBuilder &operator=(const PlanBuilder &) = delete;

    // ---- what every run provides ----
    // The caller's two-dimensional sample (ShadingPoint::u).
    Var<float2> SampleU() const { return Var<float2>{kRegisterSpace}; }
    // The caller's shading globals.
    GlobalsRef Globals() const { return GlobalsRef{0}; }
    const DeviceResource *Resource() const { return resource; }
    // The parameter block the plan's slots are taken in.
    ParameterBlock &Parameters() const;
    // The settings nodes consult while they add their steps.
    const ShaderSettings &Settings() const { return settings; }
    ShaderDiagnostics &Diagnostics() { return *diagnostics; }

    // ---- values ----
    // A new register, zero when each lane starts.
    template <typename T>
    Var<T> New() { return Var<T>{NewRegister(false)}; }
    // A new register that the next step writes for every lane it runs.
    template <typename T>
    Var<T> Temporary() { return Var<T>{NewRegister(true)}; }
    // A constant shared by all lanes.
    template <typename T>
    Var<T> Constant(const T &value);
    // A new register with the value of `v` at this point of the run.
    template <typename T>
    Var<T> Copy(Var<T> v) { return Var<T>{CopyOperand(v)}; }
    // A new globals record, a copy of `source` made at this point of the run;
    // steps may change it through PlanLane::MutableGlobals.
    GlobalsRef CopyGlobals(GlobalsRef source);
    // The handle of a parameter-block slot at `offset` (taken with
    // Parameters()).
    template <typename T>
    Var<T> ParameterSlot(uint32_t offset) { return Var<T>{ParameterOperand(offset)}; }

    // Bookkeeping of published registers (ComputeVariable): a register read
    // by another node, or written for the first time inside a branch, keeps
    // its clearing per lane.
    void NoteRead(uint32_t operand);
    void NoteWrite(uint32_t operand, bool writesWholeRegister);

    // ---- steps ----
    // A step of one lane, run for every active lane.
    template <LaneBody Body>
    void Emit(std::initializer_list<uint32_t> ops) { Emit(&ForLanes<Body>, ops); }
    template <LaneBody Body>
    void Emit(const std::vector<uint32_t> &ops) { Emit(&ForLanes<Body>, ops); }
    // The step function that runs Body for every active lane (for nodes that
    // pick a body from a table while building).
    template <LaneBody Body>
    static const PlanStep *ForLanes(const PlanStep *step, PlanFrame &frame) {
        const uint32_t *ops = step->ops;
        const uint16_t *active = frame.active;
        const uint32_t n = frame.activeCount;
        for (uint32_t i = 0; i < n; ++i) Body(ops, PlanLane{frame, active[i]});
        return step + 1;
    }

    // A step that handles the active lanes itself.
    void Emit(StepFunction run, std::initializer_list<uint32_t> ops);
    void Emit(StepFunction run, const std::vector<uint32_t> &ops);

    // ---- control flow ----
    struct Branch {
        uint32_t test = 0;             // the If step
        uint32_t other = UINT32_MAX;   // the Else step
    };
    // The steps up to Else (or EndIf) run for the lanes where `condition` is
    // true, the steps between Else and EndIf for the others.
    Branch If(Var<bool> condition);
    void Else(Branch &branch);
    void EndIf(Branch &branch);

    struct Switch {
        uint32_t index = 0;
    };
    // One body per Case, from the Case to the next Case, Default or
    // EndSwitch (no fall-through). A lane whose selector matches no case runs
    // the Default body, or nothing. A second Case of one value is never run.
    Switch BeginSwitch(Var<int> selector);
    void Case(Switch sw, int value);
    void Default(Switch sw);
    void EndSwitch(Switch sw);

    // ---- the result ----
    // The operand whose 16 bytes a run returns per lane.
    void SetResult(uint32_t operand);
    // A step reads the light sample of the shading record (sg.lightSample):
    // the integrator must choose it before it runs the plan.
    void NoteReadsLightSample() { readsLightSample = true; }
    // A step reads these optional parts of the shading record
    // (ShadingRecordPart bits): a hit the plan shades must have them filled.
    // A node whose step reads such a part notes it where it emits the step.
    void NoteReadsRecord(unsigned parts) { recordReads |= parts; }
    // The step just emitted writes closure members from operands that are
    // the same at every hit (constants and parameters) and, of the shading
    // record, reads at most the shading normal and the back-facing flag,
    // which it copies into the closure's members of those names. A plan
    // whose every step is noted so, with a constant result, fills one closure
    // for every hit but those two members (ShaderPlan::FillsFrameOnlyClosure).
    void NoteFrameOnlyClosureStep() { ++frameOnlyClosureSteps; }

    // The finished plan. A plan that cannot be built (too many registers or
    // globals, unbalanced control flow, an earlier PlanError) is reported to
    // the diagnostics and comes back not Valid.
    ShaderPlan Finish();

    // Marks the plan as failed with a reported message.
    void Fail(const std::string &message);

    uint32_t RegisterCount() const { return static_cast<uint32_t>(registerFlags.size()); }
    size_t StepCount() const { return steps.size(); }

private:
    struct BuiltStep {
        StepFunction run;
        uint32_t ops; // first operand in the pool
    };
    struct PendingSwitch {
        uint32_t step;
        uint32_t selector;
        std::vector<std::pair<int, uint32_t>> values; // value, part
        std::vector<uint32_t> markers;               // Case and Default steps, in order
        uint32_t parts = 0;                          // cases so far
        bool hasDefault = false;
        bool closed = false;
    };
    enum RegisterFlag : uint8_t { kNeedsZero = 1, kRead = 2 };

    uint32_t NewRegister(bool writtenFirst);
    uint32_t CopyOperand(uint32_t operand);
    uint32_t ParameterOperand(uint32_t offset);
    void Patch(uint32_t step, uint32_t operandIndex, uint32_t value) { pool[steps[step].ops + operandIndex] = value; }
    uint32_t Here() const { return static_cast<uint32_t>(steps.size()); }
    void Enter(uint32_t parts);
    void Leave();

    std::string name;
    ShaderDiagnostics ownDiagnostics;
    ShaderDiagnostics *diagnostics;
    const DeviceResource *resource;
    ShaderSettings settings;

    std::vector<BuiltStep> steps;
    std::vector<uint32_t> pool;
    std::vector<float4> constants;
    std::vector<uint8_t> registerFlags;
    std::vector<PendingSwitch> switches;
    uint32_t globalsCount = 1;
    uint32_t requiredParameterBytes = 0;
    uint32_t depth = 0;
    uint32_t maxDepth = 0;
    uint32_t maxParts = 0;
    uint32_t result = 0;
    bool hasResult = false;
    bool failed = false;
    bool readsLightSample = false;
    unsigned recordReads = 0;
    uint32_t frameOnlyClosureSteps = 0;
};

template <typename T>
Var<T> PlanBuilder::Constant(const T &value) {
    static_assert(sizeof(T) <= sizeof(float4), "a constant fits one register");
    constants.emplace_back();
    void *slot = static_cast<void *>(&constants.back());
    if constexpr (std::is_same_v<T, bool>) {
        const uint32_t bits = value ? 1u : 0u;
        std::memcpy(slot, &bits, 4);
    } else if constexpr (std::is_same_v<T, float3>) {
        std::memcpy(slot, &value, 12); // not the padding
    } else {
        std::memcpy(slot, &value, sizeof(T));
    }
    return Var<T>{kConstantSpace | static_cast<uint32_t>((constants.size() - 1) * kRegisterBytes)};
}

} // namespace orvane
