#pragma once
// The material step of a full rebuild: numbers the scene's valid materials in
// name order, makes their kernel-side instances, and builds the BSDF table
// whose tag equals the BSDF type id, so kernels dispatch a BSDF call by the
// type id itself. Positions of types that no material uses are filled with
// placeholders (DummyBSDF objects once the BSDF library provides them).
//
// Writes, each replaced as a whole: DeviceShading::materials, bsdfs,
// materialBSDF, opacityMaterials, materialUsage (0 per material; the mesh and
// curve rebuilds OR in their bits), materialIndices; and the caller's
// MaterialBuildOutput. Records no kernel code and reports nothing.

#include "Internal/Records/BSDFType.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_set>
#include <vector>

namespace orvane {

class DeviceResource;
class Integrator;
class Material;
class Scene;
struct ShaderSettings;
namespace bsdf {
class BSDF;
}

// One position of the BSDF table, in tag order: the type it stands for, and
// whether it holds a placeholder because no material uses that type.
struct BSDFTableEntry {
    BSDF_TYPE type;
    bool dummy;
};

struct MaterialBuildOutput {
    // The BSDF types the valid materials use (the render core's usedBSDFTypes).
    std::unordered_set<BSDF_TYPE> usedBSDFTypes;
    // Entry t describes tag t of DeviceShading::bsdfs.
    std::vector<BSDFTableEntry> bsdfTable;
};

// Makes the object placed at the table's unused positions; without one, those
// positions hold null (never dispatched: no material carries their tag).
using DummyBSDFFactory = std::function<std::shared_ptr<bsdf::BSDF>()>;

// Hands `settings` to ShaderNode::SetGlobalSettings, then builds from the
// scene's materials. `integrator` makes the BSDF objects of used types (and
// type 0, which is always present); without one those positions hold null.
void BuildMaterials(const Scene &scene, DeviceResource &resource, const ShaderSettings *settings,
                    Integrator *integrator, MaterialBuildOutput &output, const DummyBSDFFactory &makeDummy = {});

// The same over an explicit list of materials (in any order).
void BuildMaterials(std::vector<std::shared_ptr<const Material>> materials, DeviceResource &resource,
                    const ShaderSettings *settings, Integrator *integrator, MaterialBuildOutput &output,
                    const DummyBSDFFactory &makeDummy = {});

} // namespace orvane
