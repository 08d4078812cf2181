// The white furnace of the surface BSDFs, over a table of white materials
// and roughnesses from a mirror to fully rough, across the smooth threshold:
// the light that a closure scatters from a view direction (the mean sample
// weight) never exceeds the light received beyond the noise, and reaches the
// albedo that the model promises where it conserves energy. Where a known
// approximation of the layering lets a white closure exceed 1, the row says
// by how much and why. The layered BSDFs, then the dielectric and hair ones.

#include "Integrator/Internal/BSDF/StandardSurfaceBSDFTestCommon.h"

#include "Integrator/Internal/BSDF/Gem.h"
#include "Integrator/Internal/BSDF/Glass.h"
#include "Integrator/Internal/BSDF/Hair.h"
#include "Integrator/Internal/BSDF/MicrofacetDistribution.h"
#include "Integrator/Internal/BSDF/MicrofacetSlab.h"
#include "Integrator/Internal/BSDF/MultiscatteringDielectric.h"
#include "Integrator/Internal/BSDF/StandardSurfaceBSDF.h"
#include "Integrator/Internal/BSDF/VRayMtlBSDF.h"
#include "Support/PathBudget.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace orvane;
using namespace orvane::bsdf;
using namespace orvane::bsdf::testing;

namespace {

// What a white closure may scatter at one roughness: at least `lower`, at
// most `upper` (both beyond four standard errors), and why an upper bound
// above 1 is allowed.
struct Expect {
    float lower;
    float upper;
    const char *why = "";
};

// The BSDF classes of the table.
enum class Model { Standard, VRay, Gem, Glass, Slab, Dielectric, Hair };

struct Material {
    const char *name;
    Model model;
    bool inside; // seen from inside the medium (a back-facing hit)
    SurfaceClosure (*fill)(float roughness);
    Expect (*expect)(float roughness);
};

bool Smooth(float r) { return IsSmoothRoughness(r); }

// The closures as the nodes fill them: white colours, IOR 1.5, one layer on.
SurfaceClosure Standard() {
    SurfaceClosure c;
    c.weight = 1.0f;
    c.normal = float3{0, 0, 1};
    c.baseColor = float3{1.0f};
    c.specularBaseSubsurface = float3{0.0f, 1.0f, 0.0f}; // specular, base, subsurface
    c.specularColor = float3{1.0f};
    c.specularIOR = 1.5f;
    c.transmissionColor = float3{1.0f};
    c.solid = true;
    c.subsurfaceColor = float3{1.0f};
    c.subsurfaceRadius = float3{1.0f};
    c.sheenColor = float3{1.0f};
    return c;
}

SurfaceClosure VRay() {
    SurfaceClosure c = Standard();
    c.specularBaseSubsurface = float3{1.0f, 1.0f, 0.0f}; // reflection, diffuse, subsurface
    c.reflectionColor = float3{1.0f, 0.0f, 0.0f};        // Fresnel reflections on
    c.transmissionIOR = 1.5f;
    return c;
}

SurfaceClosure Plastic(float r) {
    SurfaceClosure c = Standard();
    c.specularBaseSubsurface.x = 1.0f;
    c.specularRoughness = r;
    return c;
}
SurfaceClosure Metal(float r) {
    SurfaceClosure c = Plastic(r);
    c.metalnessTransmissionSheen.x = 1.0f;
    return c;
}
SurfaceClosure Glass(float r) {
    SurfaceClosure c = Plastic(r);
    c.metalnessTransmissionSheen.y = 1.0f;
    return c;
}
// Thin-walled glass, and glass and subsurface with a specular layer (index
// 1.4, as skin is given) and a coat over them, the coat as rough as the
// specular layer.
SurfaceClosure ThinGlass(float r) {
    SurfaceClosure c = Glass(r);
    c.solid = false;
    return c;
}
SurfaceClosure CoatOverGlass(float r) {
    SurfaceClosure c = Glass(r);
    c.coat = 1.0f;
    c.coatRoughness = r;
    return c;
}
SurfaceClosure SubsurfaceUnderSpecular(float r) {
    SurfaceClosure c = Plastic(r);
    c.specularBaseSubsurface.z = 1.0f;
    c.specularIOR = 1.4f;
    return c;
}
SurfaceClosure CoatOverSubsurface(float r) {
    SurfaceClosure c = SubsurfaceUnderSpecular(r);
    c.coat = 1.0f;
    c.coatRoughness = r;
    return c;
}
SurfaceClosure CoatOverDiffuse(float r) {
    SurfaceClosure c = Standard();
    c.coat = 1.0f;
    c.coatRoughness = r;
    return c;
}
SurfaceClosure SheenOverDiffuse(float r) {
    SurfaceClosure c = Standard();
    c.metalnessTransmissionSheen.z = 1.0f;
    c.sheenRoughness = r;
    return c;
}
SurfaceClosure VRayPlastic(float r) {
    SurfaceClosure c = VRay();
    c.specularRoughness = r;
    return c;
}
SurfaceClosure VRayMetal(float r) {
    SurfaceClosure c = VRayPlastic(r);
    c.metalnessTransmissionSheen.x = 1.0f;
    return c;
}
SurfaceClosure VRaySheenOverDiffuse(float r) {
    SurfaceClosure c = VRay();
    c.specularBaseSubsurface.x = 0.0f;
    c.metalnessTransmissionSheen.z = 1.0f;
    c.sheenRoughness = r;
    return c;
}
SurfaceClosure VRayGlass(float r) {
    SurfaceClosure c = VRayPlastic(r);
    c.metalnessTransmissionSheen.y = 1.0f;
    c.extraRoughness = r;
    return c;
}

// Clear white dielectrics of index 1.5 and a clear white fibre.
SurfaceClosure ClearGem(float) {
    SurfaceClosure c;
    c.weight = 1.0f;
    c.transmissionColor = float3{1.0f};
    c.transmissionIOR = 1.5f;
    return c;
}
SurfaceClosure DispersiveGem(float r) {
    SurfaceClosure c = ClearGem(r);
    c.dispersion = 15.0f;
    return c;
}
SurfaceClosure RoughDielectric(float r) {
    SurfaceClosure c;
    c.weight = 1.0f;
    c.normal = float3{0, 0, 1};
    c.specularRoughness = r;
    c.specularIOR = 1.5f;
    return c;
}
SurfaceClosure Slab(float r) {
    SurfaceClosure c = RoughDielectric(r);
    c.extraRoughness = r;
    return c;
}
SurfaceClosure MetalSlab(float r) {
    SurfaceClosure c = Slab(r);
    c.metalnessTransmissionSheen.x = 1.0f;
    c.baseColor = float3{1.0f};
    c.specularColor = float3{1.0f};
    return c;
}
SurfaceClosure ClearFibre(float r) {
    SurfaceClosure c;
    c.weight = 1.0f;
    c.normal = float3{0, 0, 1};
    const HairClosureAccessor hair{c};
    hair.SetBaseColor(float3{1.0f});
    hair.SetDiffuseColor(float3{1.0f});
    hair.SetDiffuseWeight(0.3f);
    hair.SetRoughnessX(r);
    hair.SetRoughnessY(r);
    hair.SetIOR(1.55f);
    hair.SetTints(float3{1.0f}, float3{1.0f}, float3{1.0f});
    return c;
}

// The V-Ray material's dielectric reflection: a smooth one reflects the
// Fresnel share and passes exactly the rest; a rough one passes what its
// lobe's tabulated albedo does not reflect, which is a few per cent short
// near a mirror and, at roughness 0.3, up to 2 per cent too much at 70
// degrees.
Expect Dielectric(float r) {
    if (Smooth(r)) return {0.99f, 1.0f};
    if (r < 0.1f) return {0.96f, 1.0f};
    return {0.96f, 1.03f, "the reflection lobe overshoots its tabulated albedo at grazing incidence"};
}
// A white conductor reflects everything near a mirror; rough, the
// multiple-scattering term restores 1 - E from the lobe's own tabulated
// single-scattering albedo, to within the table's interpolation.
Expect Conductor(float r) {
    if (r < 0.1f) return {0.995f, 1.0f};
    return {0.99f, 1.003f, "the albedo table is interpolated"};
}
// The standard surface's layers pass down what their own lobes do not
// reflect (the lobes' tabulated albedos), the transmission lobe's samples
// carry the share that single scattering loses to masking, and a walk enters
// with what the layers above pass: a white closure keeps the light it
// receives, at either face, to within the tables' interpolation.
Expect Kept(float r) {
    if (Smooth(r)) return {0.99f, 1.0f};
    return {0.99f, 1.01f, "the albedo tables are interpolated"};
}
// The V-Ray material's glass: smooth, it conserves energy at both faces
// (total internal reflection included); rough, its transmission lobe's
// samples carry the share single scattering loses to masking as well.
Expect Transmissive(float r) {
    if (Smooth(r)) return {0.99f, 1.0f};
    if (r < 0.1f) return {0.96f, 1.0f};
    return {0.98f, 1.015f, "the albedo tables are interpolated"};
}
// The sheen dims the base by the albedo it reflects itself, so over a white
// base the two add up to the light received.
Expect Sheen(float) { return {0.99f, 1.0f}; }
// Each sample of a clear delta dielectric carries what it does not reflect
// in the other branch: the mean is 1 (the walk of the multiple-scattering
// dielectric and of a dielectric slab carry weight 1 each).
Expect Lossless(float) { return {1.0f, 1.0f}; }
// Dispersion tints each refraction by its wavelength's colour, which
// averages to white; the index moving with the wavelength shifts the
// Fresnel share by a hair.
Expect Dispersive(float) { return {0.995f, 1.005f}; }
// A white conductor bottom reflects all but its clamp (reflectivity at most
// 0.99999) per event.
Expect WhiteMetalBottom(float) { return {0.999f, 1.0f}; }
// A clear fibre's lobes lose nothing, and lobes are chosen by their energy.
Expect ClearFibreExpect(float) { return {0.999f, 1.001f}; }

const Material kMaterials[] = {
    {"standard plastic", Model::Standard, false, Plastic, Kept},
    {"standard metal", Model::Standard, false, Metal, Conductor},
    {"standard glass, outside", Model::Standard, false, Glass, Kept},
    {"standard glass, inside", Model::Standard, true, Glass, Kept},
    {"standard thin-walled glass, outside", Model::Standard, false, ThinGlass, Kept},
    {"standard thin-walled glass, inside", Model::Standard, true, ThinGlass, Kept},
    {"standard coat over glass, outside", Model::Standard, false, CoatOverGlass, Kept},
    {"standard coat over glass, inside", Model::Standard, true, CoatOverGlass, Kept},
    {"standard subsurface under specular", Model::Standard, false, SubsurfaceUnderSpecular, Kept},
    {"standard coat over subsurface under specular", Model::Standard, false, CoatOverSubsurface, Kept},
    {"standard coat over diffuse", Model::Standard, false, CoatOverDiffuse, Kept},
    {"standard sheen over diffuse", Model::Standard, false, SheenOverDiffuse, Sheen},
    {"vray plastic", Model::VRay, false, VRayPlastic, Dielectric},
    {"vray metal", Model::VRay, false, VRayMetal, Conductor},
    {"vray glass, outside", Model::VRay, false, VRayGlass, Transmissive},
    {"vray glass, inside", Model::VRay, true, VRayGlass, Transmissive},
    {"vray sheen over diffuse", Model::VRay, false, VRaySheenOverDiffuse, Sheen},
    {"gem, outside", Model::Gem, false, ClearGem, Lossless},
    {"gem, inside", Model::Gem, true, ClearGem, Lossless},
    {"dispersive gem", Model::Gem, false, DispersiveGem, Dispersive},
    {"smooth glass, inside", Model::Glass, true, ClearGem, Lossless},
    {"multiple-scattering dielectric, outside", Model::Dielectric, false, RoughDielectric, Lossless},
    {"multiple-scattering dielectric, inside", Model::Dielectric, true, RoughDielectric, Lossless},
    {"dielectric slab", Model::Slab, false, Slab, Lossless},
    {"slab over white metal", Model::Slab, false, MetalSlab, WhiteMetalBottom},
    {"clear fibre with diffuse", Model::Hair, false, ClearFibre, ClearFibreExpect},
};

// Mirror, near mirror, the smooth threshold and just above it, then rough.
const float kRoughnesses[] = {0.0f,  0.0005f, kSmoothRoughness, std::nextafter(kSmoothRoughness, 1.0f),
                              0.01f, 0.3f,    1.0f};

// Head-on, beyond the critical angle of 1.5 seen from inside, grazing.
const float kAngles[] = {0.0f, 50.0f, 70.0f};

} // namespace

TEST(SurfaceFurnace, WhiteClosuresScatterAtMostWhatTheyReceive) {
    const StandardSurfaceBSDF standard;
    const VRayMtlBSDF vray;
    const GemBSDF gem;
    const GlassBSDF glass;
    const MicrofacetSlab slab;
    const MultiscatteringDielectric dielectric;
    const HairBSDF hair;
    const BSDF *const models[] = {&standard, &vray, &gem, &glass, &slab, &dielectric, &hair};
    // Fewer under the sanitizers: each bound is its estimate's own noise.
    const int kSamples = orvane::test::DividedSamples(40000);
    uint32_t seed = 1;
    for (const Material &m : kMaterials) {
        const BSDF &bsdf = *models[static_cast<int>(m.model)];
        for (float r : kRoughnesses) {
            const Expect expect = m.expect(r);
            for (float theta : kAngles) {
                const float3 wo = LocalDirection(theta, 30.0f);
                ShaderGlobals sg = MakeShadingPoint(wo);
                sg.backFacing = m.inside;
                SurfaceClosure c = m.fill(r);
                c.backFacing = m.inside;
                bsdf.TransformClosure(&sg, &c);
                const Furnace f = WhiteFurnace(bsdf, c, sg, wo, kSamples, seed++);
                const std::string what = std::string(m.name) + ", roughness " + std::to_string(r) + ", at " +
                                         std::to_string(static_cast<int>(theta)) + " degrees";
                for (int k = 0; k < 3; ++k) {
                    const float noise = 4.0f * f.standardError[k] + 1e-4f;
                    EXPECT_LE(f.mean[k], expect.upper + noise) << what << " " << expect.why;
                    EXPECT_GE(f.mean[k], expect.lower - noise) << what;
                }
            }
        }
    }
}
