/*
 * Runs a built plan over a batch of shading points. Run checks the plan and the parameter block
 * and cuts the batch into pieces; RunPiece sizes the workspace, fills the registers and the frame,
 * then follows the steps to the end of the list. The single-point Run wraps its point as a batch
 * of one and takes the same path. The plan is only read, so the changing state of a run lies in
 * the workspace, the frame and the caller's tables.
 */
#include "Scene/ShaderGraph/ShaderPlan.h"

#include <orvane/compute/Log.h>

#include <algorithm>

namespace orvane {

void PlanWorkspace::Prepare(const ShaderPlan &plan, uint32_t lanes) {
    lanes = std::min(std::max(lanes, 1u), ShaderPlan::kMaxLanes);
    const size_t registerCount = size_t{plan.registerCount} * lanes;
    // The vectors grow but never shrink, so one workspace can alternate between plans and batch
    // sizes; old contents stay.
    if (registers.size() < registerCount) registers.resize(registerCount);
    if (globals.size() < size_t{ShaderPlan::kMaxGlobals} * lanes) globals.resize(size_t{ShaderPlan::kMaxGlobals} * lanes);
    // Reference 0 is the caller's globals and needs no copy, hence one less than globalsCount.
    const size_t scratch = size_t{plan.globalsCount - 1} * lanes;
    if (scratchGlobals.size() < scratch) scratchGlobals.resize(scratch);
    const size_t lists = size_t{plan.maxDepth} * plan.maxParts * lanes;
    if (laneLists.size() < lists) laneLists.resize(lists);
    if (laneCounts.size() < size_t{plan.maxDepth} * plan.maxParts) laneCounts.resize(size_t{plan.maxDepth} * plan.maxParts);
    if (levels.size() < plan.maxDepth) levels.resize(plan.maxDepth);
    // Entry i holds i, so a smaller batch uses a prefix of a longer table unchanged.
    if (identity.size() < lanes) {
        identity.resize(lanes);
        for (uint32_t i = 0; i < lanes; ++i) identity[i] = static_cast<uint16_t>(i);
    }
}

void ShaderPlan::Run(const ShadingBatch &batch, PlanWorkspace &workspace) const {
    if (!valid) {
        // Results are still written, so the caller does not read stale values after a failed
        // build.
        if (batch.results) std::fill(batch.results, batch.results + batch.count, float4{});
        return;
    }
    // Operand addresses are not bounds-checked while steps run, so the size is tested here. A plan
    // that needs no parameter bytes accepts a null block.
    if (batch.parameterBytes < requiredParameterBytes || (requiredParameterBytes && !batch.parameters))
        compute::fatal("shader plan run with a parameter block smaller than the plan reads");
    // A batch of 130 lanes runs as pieces of 64, 64 and 2.
    for (uint32_t first = 0; first < batch.count; first += kMaxLanes)
        RunPiece(batch, first, std::min(kMaxLanes, batch.count - first), workspace);
}

void ShaderPlan::RunPiece(const ShadingBatch &batch, uint32_t first, uint32_t count, PlanWorkspace &ws) const {
    // Must come before any data() pointer is taken, because growing a vector can move its storage.
    ws.Prepare(*this, count);
    std::byte *registers = reinterpret_cast<std::byte *>(ws.registers.data());
    const size_t row = size_t{count} * kRegisterBytes; // one register of every lane
    float4 *samples = reinterpret_cast<float4 *>(registers);
    for (uint32_t lane = 0; lane < count; ++lane) {
        const float2 u = batch.u ? batch.u[first + lane] : float2{};
        samples[lane] = float4{u.x, u.y, 0.0f, 0.0f};
        // Copies made inside a branch exist only for the lanes that took it;
        // the others see the caller's globals under those references.
        const ShaderGlobals *globals = batch.globals ? batch.globals[first + lane] : nullptr;
        for (uint32_t ref = 0; ref < globalsCount; ++ref) ws.globals[size_t{ref} * count + lane] = globals;
    }
    // A register's byte offset times the lane count is the start of its row: offset 48 with 8
    // lanes clears 128 bytes from byte 384.
    for (uint32_t offset : zeroed) std::memset(registers + offset * count, 0, row);

    PlanFrame frame;
    frame.steps = steps.data();
    frame.registers = registers;
    frame.bases[0] = registers;
    frame.bases[1] = reinterpret_cast<const std::byte *>(constants.data());
    frame.bases[2] = static_cast<const std::byte *>(batch.parameters);
    // Registers hold one value per lane, while constants and parameters are shared by all lanes.
    // With 8 lanes, register offset 32 for lane 5 lies at 32 * 8 + 5 * 16 = 336; constant offset
    // 32 stays at 32 for every lane.
    frame.scales[0] = count;
    frame.scales[1] = frame.scales[2] = 1;
    frame.laneBytes[0] = kRegisterBytes;
    frame.laneBytes[1] = frame.laneBytes[2] = 0;
    frame.active = ws.identity.data();
    frame.activeCount = count;
    frame.lanes = count;
    frame.globals = ws.globals.data();
    frame.scratchGlobals = ws.scratchGlobals.data();
    // Tables are shifted by first because steps index them by lane within the piece; a null table
    // stays null.
    frame.closures = batch.closures ? batch.closures + first : nullptr;
    frame.transmissions = batch.transmissions ? batch.transmissions + first : nullptr;
    frame.volumeClosures = batch.volumeClosures ? batch.volumeClosures + first : nullptr;
    frame.volumes = batch.volumes ? batch.volumes + first : nullptr;
    frame.customAOVs = batch.customAOVs ? batch.customAOVs + first : nullptr;
    frame.resource = batch.resource;
    for (uint32_t level = 0; level < maxDepth; ++level) {
        // Each level gets its own slice, so nested branches do not overwrite outer lists: with
        // maxParts 3 and 8 lanes, level 2 starts at list entry 48 and count 6.
        ws.levels[level].lists = ws.laneLists.data() + size_t{level} * maxParts * count;
        ws.levels[level].counts = ws.laneCounts.data() + size_t{level} * maxParts;
    }
    frame.levels = ws.levels.data();
    frame.depth = 0;

    const PlanStep *step = steps.data();
    // Each step names its successor, which allows jumps; the loop ends only when a step returns
    // this one-past-the-last address.
    const PlanStep *const end = step + steps.size();
    while (step != end) step = step->run(step, frame);

    if (!batch.results) return;
    for (uint32_t lane = 0; lane < count; ++lane)
        batch.results[first + lane] = hasResult ? PlanLane{frame, lane}.Read<float4>(result) : float4{};
}

float4 ShaderPlan::Run(const ShadingPoint &point) const {
    // Shared by all calls on this thread, so a step must not call this overload while such a run
    // is in progress: both would use the same registers.
    thread_local PlanWorkspace workspace;
    SurfaceClosure *closure = point.closure;
    TransmissionClosure *transmission = point.transmission;
    VolumeClosure *volumeClosure = point.volumeClosure;
    const VolumeInstance *volume = point.volume;
    CustomAOVOutput *customAOVs = point.customAOVs;
    const ShaderGlobals *globals = point.globals;
    float4 result{};
    ShadingBatch batch;
    batch.count = 1;
    // The addresses of the locals serve as one-entry tables, so a null closure in the point
    // becomes a null entry, not a null table.
    batch.globals = &globals;
    batch.u = &point.u;
    batch.closures = &closure;
    batch.transmissions = &transmission;
    batch.volumeClosures = &volumeClosure;
    batch.volumes = &volume;
    batch.customAOVs = &customAOVs;
    batch.resource = point.resource;
    batch.parameters = point.parameters;
    batch.parameterBytes = point.parameterBytes;
    batch.results = &result;
    Run(batch, workspace);
    return result;
}

} // namespace orvane
