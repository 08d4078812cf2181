#pragma once
// Inputs that a surface node declares (scene files and hosts store them) but
// that its closure has no member for: the coat's colour, index and
// anisotropy, and the thin film. Set to another value than its default, or
// linked, such an input changes nothing of the picture; the material's build
// says so once, naming every such input in one warning
// (ShaderDiagnostics::Kind::IgnoredInput).

#include "Scene/ShaderGraph/NodeParam.h"

#include <vector>

namespace orvane {

class GraphNode;
class PlanBuilder;

// An input and the value at which it asks for nothing the shading leaves out.
struct IgnoredInput {
    const char *name;
    NodeParam unset;
};

// The inputs of `ignored` that are linked or hold another value than their
// `unset` one; the coat's (names starting "coat_") only where the node's
// "coat" is linked or above 0.
std::vector<const char *> SetIgnoredInputs(const GraphNode &node, const std::vector<IgnoredInput> &ignored);

// The inputs that the standard surface and the V-Ray-style material both
// declare and neither shades (the coat's colour, index and anisotropy, the
// thin film's thickness), each with the value `node` holds for it now. Called
// by the node's constructor once its inputs are declared, it takes their
// defaults as the values that leave them unset.
std::vector<IgnoredInput> IgnoredSurfaceInputs(const GraphNode &node);

// Reports SetIgnoredInputs through the plan's diagnostics, when there are any.
void ReportIgnoredInputs(const GraphNode &node, PlanBuilder &plan, const std::vector<IgnoredInput> &ignored);

} // namespace orvane
