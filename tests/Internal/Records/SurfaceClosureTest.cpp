// The closure records: a fresh record is all zero, and each lobe accessor
// reads and writes exactly its own members of the flat closure.

#include "Integrator/Internal/BSDF/SubsurfaceProfile.h"
#include "Internal/Records/SurfaceClosure.h"
#include "Integrator/Internal/BSDF/SurfaceSample.h"

#include <gtest/gtest.h>

#include <cstring>

namespace orvane {
namespace {

using compute::float3;

// Compares bytes and not floats, so a negative zero would count as nonzero here although it equals
// 0.0f.
bool IsZero(const void *p, size_t n) {
    const auto *b = static_cast<const unsigned char *>(p);
    for (size_t i = 0; i < n; ++i)
        if (b[i]) return false;
    return true;
}

// Every value member of a closure, flattened (padding excluded).
std::vector<float> Values(const SurfaceClosure &c) {
    // Flags become 0 or 1 so that one vector comparison covers the whole record: 17 scalars and 13
    // three-component members, 56 values. A member added to the closure must be added here too, or
    // neither the zero test nor the round trip will notice it.
    std::vector<float> v{float(c.backFacing), c.weight, c.diffuseRoughness, c.specularRoughness, c.specularIOR,
                         c.specularAnisotropy, c.specularRotation, c.coat, c.coatRoughness, c.extraRoughness,
                         c.transmissionIOR, c.dispersion, c.transmissionDepth, float(c.solid),
                         c.subsurfaceAnisotropy, float(c.subsurfaceFlag), c.sheenRoughness};
    for (const float3 &f : {c.emission, c.normal, c.baseColor, c.specularBaseSubsurface,
                            c.metalnessTransmissionSheen, c.specularColor, c.transmissionScatter, c.reflectionColor,
                            c.transmissionColor, c.mediumScatter, c.subsurfaceColor, c.subsurfaceRadius,
                            c.sheenColor})
        v.insert(v.end(), {f.x, f.y, f.z});
    return v;
}

TEST(SurfaceClosure, FreshRecordsAreZero) {
    const SurfaceClosure c;
    for (float v : Values(c)) EXPECT_EQ(v, 0.0f);
    const SubsurfaceProfile p;
    EXPECT_FALSE(p.active);
    EXPECT_EQ(p.mode, 0u);
    EXPECT_EQ(p.instance, 0u);
    EXPECT_EQ(p.anisotropy, 0.0f);
    const SurfaceSample s;
    EXPECT_EQ(s.pdf, 0.0f);
    EXPECT_FALSE(s.delta);
    EXPECT_FALSE(s.position_moved);
    // Twelve bytes cover the three float components and leave out any padding that follows them.
    EXPECT_TRUE(IsZero(&s.new_position, 12));
}

TEST(SurfaceClosure, LobeAccessorsRoundTripTheirOwnMembers) {
    // The vector components count up from 1 to 33 and the scalars differ from one another, so a
    // value stored in the wrong member cannot pass for the right one. The braces fill each lobe by
    // position, so reordering the fields of a lobe record changes what these lines set.
    SurfaceClosure c;
    c.SetDiffuse({0.25f, float3{1, 2, 3}});
    c.SetSpecular({float3{4, 5, 6}, float3{7, 8, 9}, 0.5f, float3{10, 11, 12}, float3{13, 14, 15}, float3{16, 17, 18},
                   1.33f, 0.1f, 0.2f, 0.3f, 0.4f});
    c.SetTransmission({0.6f, float3{19, 20, 21}, 1.7f, 0.05f, 2.5f, float3{22, 23, 24}, true});
    c.SetSubsurface({float3{25, 26, 27}, float3{28, 29, 30}, 0.7f, true});
    c.SetSheen({float3{31, 32, 33}, 0.8f});
    EXPECT_EQ(c.baseColor.y, 2.0f);
    EXPECT_EQ(c.diffuseRoughness, 0.25f);
    // The specular lobe owns this whole vector, although its name also mentions transmission and
    // sheen.
    EXPECT_EQ(c.metalnessTransmissionSheen.x, 7.0f);
    EXPECT_EQ(c.reflectionColor.z, 18.0f);
    EXPECT_EQ(c.coatRoughness, 0.4f);
    EXPECT_EQ(c.extraRoughness, 0.6f);
    EXPECT_EQ(c.mediumScatter.x, 22.0f);
    EXPECT_TRUE(c.solid);
    EXPECT_EQ(c.subsurfaceRadius.z, 30.0f);
    EXPECT_TRUE(c.subsurfaceFlag);
    EXPECT_EQ(c.sheenRoughness, 0.8f);
    EXPECT_EQ(c.weight, 0.0f); // not part of any lobe
    EXPECT_FALSE(c.backFacing);

    // The second closure starts at zero and receives only what the getters return. A member that a
    // setter writes but its getter leaves out stays 0 in d and breaks the final comparison. A
    // member that neither touches is 0 in both, which is why the direct member checks above are
    // needed as well.
    SurfaceClosure d;
    d.SetDiffuse(c.Diffuse());
    d.SetSpecular(c.Specular());
    d.SetTransmission(c.Transmission());
    d.SetSubsurface(c.Subsurface());
    d.SetSheen(c.Sheen());
    EXPECT_EQ(Values(d), Values(c));
}

} // namespace
} // namespace orvane
