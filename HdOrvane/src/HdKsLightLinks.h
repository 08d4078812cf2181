#pragma once
// Hydra's light linking in the core's terms. Hydra gives each light the
// collection it illuminates (empty: everything) and each geometry prim the
// collections it belongs to (its categories); the core gives each mesh and
// curve one light-link set name and each light the set names it leaves
// unlit. Geometry of equal categories shares a set ("default" for none), and
// a linked light excludes every set whose categories lack its collection.

#include <string>
#include <unordered_map>
#include <vector>

namespace orvane {
class Scene;
}

namespace HdKsLightLinks {
// Writes the set names into the scene's meshes and curves and the excluded
// sets into its lights (by the ids of the two maps; absent objects are
// skipped). The caller holds the scene mutex; the lights' resources are
// applied again by the caller.
void Apply(orvane::Scene &scene, const std::unordered_map<std::string, std::vector<std::string>> &categories,
           const std::unordered_map<std::string, std::string> &lightLinks);
} // namespace HdKsLightLinks
