/*
 * Turns the calls of node operations into a list of steps with operands, and supplies the step
 * functions that split a batch of lanes at run time. While building, jump targets not yet known
 * are emitted as placeholders and patched when the matching Else, EndIf or EndSwitch arrives;
 * switch operands wait until Finish. At run time If and switch steps open a level of lane lists,
 * Else and Case steps choose one of its parts, and the closing step restores the parent's lanes.
 * Errors only mark the builder as failed, so building runs on and Finish returns the invalid plan.
 */
#include "Scene/ShaderGraph/PlanBuilder.h"

#include "Scene/ShaderGraph/ShaderNode.h"

#include <fmt/format.h>

#include <algorithm>

namespace orvane {

namespace {

// Opens a level of lane lists for `parts` parts and keeps the parent's lanes.
LaneLevel &Open(PlanFrame &f) {
    LaneLevel &level = f.levels[f.depth++];
    level.parentActive = f.active;
    level.parentCount = f.activeCount;
    return level;
}

// The lists lie in one array, a row of f.lanes entries per part: with 8 lanes, part 2 starts at
// entry 16.
void Activate(PlanFrame &f, const LaneLevel &level, uint32_t part) {
    f.active = level.lists + size_t{part} * f.lanes;
    f.activeCount = level.counts[part];
}

// ops: condition, the step to go to when no lane takes the first part (the
// Else step, or the EndIf step)
const PlanStep *IfStep(const PlanStep *step, PlanFrame &f) {
    LaneLevel &level = Open(f);
    uint16_t *taken = level.lists;
    uint16_t *other = level.lists + f.lanes;
    uint32_t t = 0, o = 0;
    // Lanes keep their order within each part. With parent lanes 0, 1, 2, 3 and a condition true
    // for 1 and 3, taken becomes 1, 3 and other becomes 0, 2, with both counts 2.
    for (uint32_t i = 0; i < level.parentCount; ++i) {
        const uint16_t lane = level.parentActive[i];
        if (PlanLane{f, lane}.Read<bool>(step->ops[0])) taken[t++] = lane;
        else other[o++] = lane;
    }
    level.counts[0] = t;
    level.counts[1] = o;
    Activate(f, level, 0);
    // The jump lands on the Else or EndIf step itself, not behind it, because that step must still
    // switch lanes or close the level opened here.
    return t ? step + 1 : f.steps + step->ops[1];
}

// ops: the EndIf step
const PlanStep *ElseStep(const PlanStep *step, PlanFrame &f) {
    // The level stays open; only EndLevelStep lowers the depth.
    const LaneLevel &level = f.levels[f.depth - 1];
    Activate(f, level, 1);
    return f.activeCount ? step + 1 : f.steps + step->ops[0];
}

// Closes a branch or a switch: the parent's lanes run on.
const PlanStep *EndLevelStep(const PlanStep *step, PlanFrame &f) {
    const LaneLevel &level = f.levels[--f.depth];
    f.active = level.parentActive;
    f.activeCount = level.parentCount;
    return step + 1;
}

// ops: selector, part count (the last part is the default), value count,
// then (value, part) pairs
const PlanStep *SwitchStep(const PlanStep *step, PlanFrame &f) {
    LaneLevel &level = Open(f);
    const uint32_t parts = step->ops[1];
    const uint32_t values = step->ops[2];
    const uint32_t *pairs = step->ops + 3;
    for (uint32_t p = 0; p < parts; ++p) level.counts[p] = 0;
    for (uint32_t i = 0; i < level.parentCount; ++i) {
        const uint16_t lane = level.parentActive[i];
        const int selector = PlanLane{f, lane}.Read<int>(step->ops[0]);
        // Lanes that match no value go to the last part, whether or not the switch has a Default
        // body.
        uint32_t part = parts - 1;
        for (uint32_t v = 0; v < values; ++v)
            if (static_cast<int>(pairs[2 * v]) == selector) {
                part = pairs[2 * v + 1];
                break;
            }
        level.lists[size_t{part} * f.lanes + level.counts[part]++] = lane;
    }
    f.activeCount = 0; // until the first Case step
    return step + 1;
}

// ops: part, the next Case, Default or EndSwitch step
const PlanStep *CaseStep(const PlanStep *step, PlanFrame &f) {
    Activate(f, f.levels[f.depth - 1], step->ops[0]);
    // An empty part jumps to the next marker. A part with lanes runs its body and then reaches
    // that marker too, which replaces the active lanes, so nothing falls through.
    return f.activeCount ? step + 1 : f.steps + step->ops[1];
}

// ops: source operand, destination register
void CopyValue(const uint32_t *ops, const PlanLane &lane) { lane.Register(ops[1]) = lane.Read<float4>(ops[0]); }

// ops: source reference, new reference
void CopyShaderGlobals(const uint32_t *ops, const PlanLane &lane) {
    ShaderGlobals &copy = lane.MutableGlobals(ops[1]);
    copy = lane.Globals(ops[0]);
    // The pointer table has one row of lanes per record: with 8 lanes, record 2 of lane 3 is entry
    // 19.
    lane.frame.globals[ops[1] * lane.frame.lanes + lane.index] = &copy;
}

} // namespace

// The diagnostics are built from the member name, since planName has been moved from by then; this
// needs name to be declared before ownDiagnostics.
PlanBuilder::PlanBuilder(std::string planName, ShaderDiagnostics *diagnostics_, const DeviceResource *resource_,
                         const ShaderSettings *settings_)
    : name{std::move(planName)}, ownDiagnostics{name}, diagnostics{diagnostics_ ? diagnostics_ : &ownDiagnostics},
      resource{resource_}, settings{settings_ ? *settings_ : ShaderNode::SettingsOf(resource_)} {
    registerFlags.push_back(0); // register 0: the sample, written by every run
}

ParameterBlock &PlanBuilder::Parameters() const { return ShaderNode::ParametersOf(resource); }

uint32_t PlanBuilder::NewRegister(bool writtenFirst) {
    // A register first written inside a branch is not written for the lanes
    // that skip it, so it is cleared like any other.
    registerFlags.push_back(writtenFirst && depth == 0 ? 0 : kNeedsZero);
    // The operand is a byte offset with no space bits, so the first register taken here is 1 *
    // kRegisterBytes.
    return static_cast<uint32_t>((registerFlags.size() - 1) * kRegisterBytes);
}

// Operands of the constant and parameter spaces have non-zero space bits and are ignored, as they
// have no register flags.
void PlanBuilder::NoteRead(uint32_t operand) {
    if ((operand >> kOperandSpaceShift) == 0) registerFlags[operand / kRegisterBytes] |= kRead;
}

void PlanBuilder::NoteWrite(uint32_t operand, bool writesWholeRegister) {
    if ((operand >> kOperandSpaceShift) != 0) return;
    uint8_t &flags = registerFlags[operand / kRegisterBytes];
    // Clearing can be dropped only if the write covers the whole register, happens outside every
    // branch and precedes any noted read. A partial or skipped write would expose old contents,
    // and an earlier reader counts on zero. The order of NoteRead and NoteWrite calls therefore
    // matters.
    if (writesWholeRegister && depth == 0 && !(flags & kRead)) flags &= static_cast<uint8_t>(~kNeedsZero);
}

uint32_t PlanBuilder::CopyOperand(uint32_t operand) {
    const uint32_t reg = NewRegister(true);
    Emit<&CopyValue>({operand, reg});
    return reg;
}

uint32_t PlanBuilder::ParameterOperand(uint32_t offset) {
    // The whole slot has to fit the offset bits, not just its first byte. The operand returned
    // after a failure merely lets building go on.
    if (offset > kOperandOffsetMask - kRegisterBytes) {
        Fail(fmt::format("parameter slot at byte {} is beyond what a plan can address", offset));
        return kParameterSpace;
    }
    // Keeps the end of the highest slot used, not a sum, so using one slot repeatedly adds
    // nothing.
    requiredParameterBytes = std::max(requiredParameterBytes, offset + kRegisterBytes);
    return kParameterSpace | offset;
}

GlobalsRef PlanBuilder::CopyGlobals(GlobalsRef source) {
    // Counting starts at 1 because reference 0 is the caller's record. It goes on past the limit
    // so that Finish can report the full number needed.
    const uint32_t ref = globalsCount++;
    // Too many copies fail the plan in Finish; the reference is never run.
    if (ref < ShaderPlan::kMaxGlobals) Emit<&CopyShaderGlobals>({source, ref});
    return GlobalsRef{ref};
}

void PlanBuilder::Emit(StepFunction run, std::initializer_list<uint32_t> ops) {
    // Operands are kept as an index into the pool, because a pointer would dangle when the pool
    // grows. Finish turns the indices into pointers.
    steps.push_back(BuiltStep{run, static_cast<uint32_t>(pool.size())});
    pool.insert(pool.end(), ops.begin(), ops.end());
}

void PlanBuilder::Emit(StepFunction run, const std::vector<uint32_t> &ops) {
    steps.push_back(BuiltStep{run, static_cast<uint32_t>(pool.size())});
    pool.insert(pool.end(), ops.begin(), ops.end());
}

void PlanBuilder::Enter(uint32_t parts) {
    ++depth;
    maxDepth = std::max(maxDepth, depth);
    maxParts = std::max(maxParts, parts);
}

void PlanBuilder::Leave() {
    if (depth == 0) {
        Fail("an EndIf or EndSwitch without its If or switch");
        return;
    }
    --depth;
}

PlanBuilder::Branch PlanBuilder::If(Var<bool> condition) {
    Branch branch;
    branch.test = Here();
    // The 0 is a placeholder for the jump target. With If at step 4, Else at 7 and EndIf at 9, the
    // If gets 7 and the Else gets 9; without an Else the If gets 9.
    Emit(&IfStep, {condition, 0u});
    NoteRead(condition);
    Enter(2);
    return branch;
}

void PlanBuilder::Else(Branch &branch) {
    if (branch.other != UINT32_MAX) {
        Fail("Else given twice for one If");
        return;
    }
    branch.other = Here();
    Emit(&ElseStep, {0u});
    Patch(branch.test, 1, branch.other);
}

void PlanBuilder::EndIf(Branch &branch) {
    const uint32_t end = Here();
    Emit(&EndLevelStep, {});
    if (branch.other == UINT32_MAX) Patch(branch.test, 1, end);
    else Patch(branch.other, 0, end);
    Leave();
}

PlanBuilder::Switch PlanBuilder::BeginSwitch(Var<int> selector) {
    PendingSwitch pending;
    pending.step = Here();
    pending.selector = selector;
    Emit(&SwitchStep, {}); // the operands are written by Finish, once the cases are known
    NoteRead(selector);
    switches.push_back(std::move(pending));
    Enter(1); // the part count grows with every Case
    // The handle is an index because a nested switch may reallocate the list of pending switches.
    return Switch{static_cast<uint32_t>(switches.size() - 1)};
}

void PlanBuilder::Case(Switch sw, int value) {
    PendingSwitch &s = switches[sw.index];
    const uint32_t part = s.parts++;
    bool known = false;
    for (const auto &v : s.values) known = known || v.first == value;
    // A repeated value still takes a part of its own, but no selector is mapped to it, so its body
    // gets no lanes.
    if (!known) s.values.emplace_back(value, part);
    s.markers.push_back(Here());
    Emit(&CaseStep, {part, 0u});
}

void PlanBuilder::Default(Switch sw) {
    PendingSwitch &s = switches[sw.index];
    if (s.hasDefault) {
        Fail("Default given twice for one switch");
        return;
    }
    s.hasDefault = true;
    s.markers.push_back(Here());
    Emit(&CaseStep, {UINT32_MAX, 0u}); // the default part's number is known at EndSwitch
}

void PlanBuilder::EndSwitch(Switch sw) {
    PendingSwitch &s = switches[sw.index];
    if (s.closed) {
        Fail("a switch was ended twice");
        return;
    }
    const uint32_t end = Here();
    Emit(&EndLevelStep, {});
    // With Case 3, Case 7 and a Default, the cases are parts 0 and 1 and the default is part 2.
    // This must agree with the part count of s.parts + 1 that Finish writes, from which SwitchStep
    // takes the last part.
    const uint32_t defaultPart = s.parts; // the last part
    for (size_t i = 0; i < s.markers.size(); ++i) {
        if (pool[steps[s.markers[i]].ops] == UINT32_MAX) Patch(s.markers[i], 0, defaultPart);
        // Each marker jumps to the next one and the last to the closing step, so a run of empty
        // parts is skipped marker by marker.
        Patch(s.markers[i], 1, i + 1 < s.markers.size() ? s.markers[i + 1] : end);
    }
    maxParts = std::max(maxParts, s.parts + 1);
    s.closed = true;
    Leave();
}

void PlanBuilder::SetResult(uint32_t operand) {
    result = operand;
    hasResult = true;
    NoteRead(operand);
}

void PlanBuilder::Fail(const std::string &message) {
    failed = true;
    diagnostics->Report(ShaderDiagnostics::Kind::PlanError, fmt::format("plan '{}': {}", name, message));
}

ShaderPlan PlanBuilder::Finish() {
    // These checks all run before the early return, so one Finish reports every limit that was
    // exceeded.
    if (depth != 0) Fail("an If or a switch was not closed");
    if (registerFlags.size() > ShaderPlan::kMaxRegisters)
        Fail(fmt::format("needs {} registers, more than the {} a plan can have", registerFlags.size(),
                         ShaderPlan::kMaxRegisters));
    if (globalsCount > ShaderPlan::kMaxGlobals)
        Fail(fmt::format("needs {} shading-globals records, more than the {} a plan can have", globalsCount,
                         ShaderPlan::kMaxGlobals));
    if (constants.size() * kRegisterBytes > kOperandOffsetMask) Fail("has more constants than a plan can address");

    ShaderPlan plan;
    plan.name = name;
    if (failed) return plan;
    plan.readsLightSample = readsLightSample;
    plan.recordReads = recordReads;
    plan.frameOnlyClosure = !steps.empty() && frameOnlyClosureSteps == steps.size() && hasResult &&
                            Var<uint>{result}.IsConstant();

    // Must come before the pool is moved and pointers into it are taken. For Case 3 and Case 7 the
    // operands are the selector, 3 parts, 2 values, then 3, 0, 7, 1.
    for (const PendingSwitch &s : switches) {
        steps[s.step].ops = static_cast<uint32_t>(pool.size());
        pool.push_back(s.selector);
        pool.push_back(s.parts + 1);
        pool.push_back(static_cast<uint32_t>(s.values.size()));
        for (const auto &[value, part] : s.values) {
            pool.push_back(static_cast<uint32_t>(value));
            pool.push_back(part);
        }
    }

    plan.pool = std::move(pool);
    plan.steps.reserve(steps.size());
    // These pointers refer to the plan's own pool, which must not grow from here on.
    for (const BuiltStep &s : steps) plan.steps.push_back(PlanStep{s.run, plan.pool.data() + s.ops});
    plan.constants = std::move(constants);
    if (plan.constants.empty()) plan.constants.emplace_back(); // a valid base even when unused
    for (size_t r = 1; r < registerFlags.size(); ++r)
        if (registerFlags[r] & kNeedsZero) plan.zeroed.push_back(static_cast<uint32_t>(r * kRegisterBytes));
    plan.registerCount = static_cast<uint32_t>(registerFlags.size());
    plan.globalsCount = globalsCount;
    plan.maxDepth = maxDepth;
    // At least two parts, matching the two lists an If step fills.
    plan.maxParts = std::max(maxParts, 2u);
    plan.requiredParameterBytes = requiredParameterBytes;
    plan.result = result;
    plan.hasResult = hasResult;
    plan.valid = true;
    // The builder is spent; a second Finish gives an empty, invalid plan.
    steps.clear();
    switches.clear();
    registerFlags.assign(1, 0);
    failed = true;
    return plan;
}

} // namespace orvane
