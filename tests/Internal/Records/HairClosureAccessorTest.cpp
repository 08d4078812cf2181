// The hair view of a surface closure: each parameter lives in the member the
// hair node and the hair BSDF agree on, the tints come back in lobe order,
// and a value read is a copy.

#include "Internal/Records/HairClosureAccessor.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

using compute::float3;

TEST(HairClosureAccessor, EachParameterHasItsMember) {
    SurfaceClosure c;
    // The accessor refers to the closure and keeps no values of its own, so each setter writes
    // straight into c, and c must outlive it. The setters can be called on a const accessor
    // because they change the closure, not the accessor.
    const HairClosureAccessor hair{c};
    hair.SetBaseColor(float3{0.1f, 0.2f, 0.3f});
    hair.SetDiffuseColor(float3{0.4f, 0.5f, 0.6f});
    hair.SetDiffuseWeight(0.7f);
    hair.SetPheomelanin(0.8f);
    hair.SetRoughnessY(0.9f);
    hair.SetMelanin(1.1f);
    hair.SetRoughnessX(1.2f);
    hair.SetIOR(1.3f);
    hair.SetShift(1.4f);
    // Each tint sets a different channel, so a single component tells which tint arrived. SetTints
    // takes TRT first and R last, the reverse of the lobe order in which the tints are indexed
    // when read back.
    const float3 trt{1, 0, 0}, tt{0, 1, 0}, r{0, 0, 1};
    hair.SetTints(trt, tt, r);

    // The table copies the members when it is built, so it has to come after all the setters. The
    // expected scalars all differ, which makes two swapped parameters show up as a mismatch.
    struct Member {
        const char *what;
        float stored, expected;
    } members[] = {
        {"base colour in transmissionColor", c.transmissionColor.z, 0.3f},
        {"diffuse colour in baseColor", c.baseColor.x, 0.4f},
        {"diffuse weight in metalnessTransmissionSheen.x", c.metalnessTransmissionSheen.x, 0.7f},
        {"pheomelanin in metalnessTransmissionSheen.y", c.metalnessTransmissionSheen.y, 0.8f},
        {"roughness y in specularRoughness", c.specularRoughness, 0.9f},
        {"melanin in coat", c.coat, 1.1f},
        {"roughness x in extraRoughness", c.extraRoughness, 1.2f},
        {"ior in transmissionIOR", c.transmissionIOR, 1.3f},
        {"shift in dispersion", c.dispersion, 1.4f},
        {"TRT tint in subsurfaceColor", c.subsurfaceColor.x, 1.0f},
        {"TT tint in subsurfaceRadius", c.subsurfaceRadius.y, 1.0f},
        {"R tint in specularColor", c.specularColor.z, 1.0f},
    };
    for (const Member &m : members) EXPECT_EQ(m.stored, m.expected) << m.what;

    // A second, read-only accessor on the same closure sees what the first one wrote, with no step
    // to hand the values over.
    const ConstHairClosureAccessor read{c};
    const HairTints tints = read.Tints();
    EXPECT_EQ(tints.r.z, 1.0f);
    EXPECT_EQ(tints.tt.y, 1.0f);
    EXPECT_EQ(tints.trt.x, 1.0f);
    EXPECT_EQ(tints[0].z, 1.0f) << "lobe 0 is R";
    EXPECT_EQ(tints[2].x, 1.0f) << "lobe 2 is TRT";
    const float melanin = read.Melanin();
    // This writes through the other accessor to the closure that read also refers to; only the
    // float taken before it keeps 1.1.
    hair.SetMelanin(0.0f);
    EXPECT_EQ(melanin, 1.1f) << "a value read does not follow later writes";
    EXPECT_EQ(read.RoughnessX(), 1.2f);
    EXPECT_EQ(read.DiffuseColor().y, 0.5f);
}

} // namespace
} // namespace orvane
