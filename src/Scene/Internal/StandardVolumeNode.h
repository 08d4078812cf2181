#pragma once
// "standard_volume": the material of participating media, described by
// NanoVDB grids (density, temperature, heat) that the device scene build
// attaches to each volume instance, or bounded by meshes. It answers the
// medium walk's queries: density at a point, the scale of that density for
// opacity, whether the medium emits, its emission, and the scattering closure
// (albedo and phase-function parameters).
//
// Decided while building: whether "density", "emission" and "emission_scale"
// are linked, and the constant of "emission_scale" for IsEmissive. An
// unlinked "density" reads the instance's density grid (1 inside a
// mesh-bounded volume and in a box of uniform density, such as the fog
// volume, 0 in a box whose grid is missing); emission needs a temperature grid
// (whose values are not sampled) and is off after a rough or transmission
// bounce unless "emission" is linked. The temperature, heat and attribute
// inputs are declared (files store them, misspellings included) but drive
// nothing.

#include "Scene/ShaderGraph/VolumeNode.h"

namespace orvane {

class StandardVolumeNode : public VolumeNode {
public:
    explicit StandardVolumeNode(std::string name);

    const std::string &TypeToken() const override;
    using ExecutableNode::Execute;

    void FillClosure(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes) const override;
    Var<float> Density(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes) const override;
    Var<float> OpacityScale(PlanBuilder &plan, const NodeMap &nodes) const override;
    Var<bool> IsEmissive(PlanBuilder &plan, const NodeMap &nodes) const override;
    Var<float3> Emission(PlanBuilder &plan, GlobalsRef sg, const NodeMap &nodes) const override;
};

// The value of the NanoVDB float grid in buffer slot `gridSlot` of the
// resource's texture bindless array, at `position` given in the unit cube of
// the grid's root index box ((0, 0, 0) the minimum corner, (1, 1, 1) the
// maximum), trilinearly filtered. 0 without a resource or grid.
float SampleVDB(float3 position, const DeviceResource *resource, int gridSlot);

// Linear sRGB radiance of a black body at `temperature` kelvin: the
// Planckian locus by Krystek's rational approximation (1985) in CIE 1960 UCS,
// taken to XYZ with Y = 1 and to linear sRGB (D65), scaled by
// (T / 2500)^4 and clamped at 0.
float3 BlackbodyRadiation(float temperature);

} // namespace orvane
