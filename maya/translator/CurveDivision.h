#pragma once
// Adding a curve to the core scene in pieces the device build can hold.

#include <memory>
#include <string>
#include <vector>

namespace orvane {
class Curve;
class Scene;
} // namespace orvane

namespace orvane::orvane_maya {

// The most strands one scene curve holds.
constexpr size_t kCurveStrandLimit = 65536;

// Adds the curve, cutting pieces of kCurveStrandLimit strands off its front
// while it has more ("<id>_0", "<id>_1", ...: the material and visibility of
// the curve, their strands' control points, second samples and per-strand
// primvars); the curve keeps the rest under its own id. A per-strand
// primvar whose count is not the strand count is dropped with a warning
// first. The ids added: the curve's own first, then the pieces in order.
std::vector<std::string> AddToSceneWithDivision(Scene *scene, const std::shared_ptr<Curve> &curve);

} // namespace orvane::orvane_maya
