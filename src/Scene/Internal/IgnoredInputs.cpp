/*
 * Finds the declared inputs of a surface node that its shading leaves out and reports those in
 * use. A node records the list with IgnoredSurfaceInputs while its inputs still hold their
 * defaults; ReportIgnoredInputs later compares the current values with that record and joins the
 * differing names into a single diagnostic.
 */
#include "Scene/Internal/IgnoredInputs.h"

#include "Scene/ShaderGraph/GraphNode.h"
#include "Scene/ShaderGraph/PlanBuilder.h"
#include "Scene/ShaderGraph/ShaderDiagnostics.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <string_view>

namespace orvane {

namespace {

// The type of `b`, the recorded value, picks the member compared; for vectors w is left out. NaN
// equals nothing, so an input holding NaN counts as set.
bool SameValue(const NodeParam &a, const NodeParam &b) {
    switch (b.type) {
    case GRAPH_DATA_INT: return a.intValue == b.intValue;
    case GRAPH_DATA_FLOAT: return a.floatValue == b.floatValue;
    default:
        return a.vectorValue.x == b.vectorValue.x && a.vectorValue.y == b.vectorValue.y &&
               a.vectorValue.z == b.vectorValue.z;
    }
}

} // namespace

std::vector<const char *> SetIgnoredInputs(const GraphNode &node, const std::vector<IgnoredInput> &ignored) {
    const auto &inputs = node.Inputs();
    const auto &links = node.InputLinks();
    const auto coat = inputs.find("coat");
    // NaN counts as a coat: the closure carries it on.
    const bool coated = links.count("coat") != 0 || (coat != inputs.end() && !(coat->second.floatValue <= 0.0f));
    std::vector<const char *> set;
    for (const IgnoredInput &input : ignored) {
        // With "coat" unlinked and 0, a changed "coat_IOR" is passed over, but a changed
        // "thin_film_thickness" is still listed.
        if (std::string_view{input.name}.starts_with("coat_") && !coated) continue;
        const auto it = inputs.find(input.name);
        if (it == inputs.end()) continue;
        // A link counts even if the stored value still equals the recorded one, since the link may
        // deliver something else.
        if (links.count(input.name) != 0 || !SameValue(it->second, input.unset)) set.push_back(input.name);
    }
    return set;
}

std::vector<IgnoredInput> IgnoredSurfaceInputs(const GraphNode &node) {
    std::vector<IgnoredInput> ignored;
    for (const char *name : {"coat_color", "coat_IOR", "coat_anisotropy", "thin_film_thickness"}) {
        const auto it = node.Inputs().find(name);
        // An input the node doesn't declare is skipped, so node types with different input sets
        // can share this list.
        if (it != node.Inputs().end()) ignored.push_back({name, it->second});
    }
    return ignored;
}

void ReportIgnoredInputs(const GraphNode &node, PlanBuilder &plan, const std::vector<IgnoredInput> &ignored) {
    const std::vector<const char *> set = SetIgnoredInputs(node, ignored);
    if (set.empty()) return;
    plan.Diagnostics().Report(ShaderDiagnostics::Kind::IgnoredInput,
                              fmt::format("node '{}' ignores {}: its coat is shaded clear, isotropic and of "
                                          "index 1.5, and no thin film is shaded",
                                          node.Id(), fmt::join(set, ", ")));
}

} // namespace orvane
