#pragma once
// Plans that evaluate a graph for one node output: pattern graphs, light and
// AOV graphs, tests and tools. The plan runs the node and everything upstream
// of it under one label and returns the output's register (its 16 bytes with
// the published-output rules of PlanLane::Store).

#include "Scene/ShaderGraph/ExecutableNode.h"

#include <string>

namespace orvane {

// Fails (an invalid plan, reported to `diagnostics`) when the node is missing,
// is not a shader node, or publishes no such output.
ShaderPlan BuildOutputPlan(const NodeMap &nodes, const std::string &node, const std::string &output,
                           ShaderDiagnostics &diagnostics, const DeviceResource *resource = nullptr,
                           const std::string &label = "default");

} // namespace orvane
