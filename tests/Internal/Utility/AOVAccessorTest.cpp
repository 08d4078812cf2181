// AOV access by name and the routing of radiance into light-path AOVs.

#include "Internal/Utility/AOVAccessor.h"

#include "Internal/Records/DeviceResource.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace orvane {
namespace {

using compute::float2;
using compute::float3;
using compute::float4;

struct Film {
    Film() {
        resource.lighting.lightGroups = {{"default", 0u}, {"fill", 1u}, {"key", 3u}};
        resource.film.aovBuffer = std::make_unique<compute::Buffer<float4>>(64);
        for (size_t i = 0; i < 64; ++i) resource.film.aovBuffer->write(i, float4{0, 0, 0, 0});
    }
    void Add(const std::string &name, uint64_t offset, const std::string &rule = "", uint32_t w = 0, uint32_t h = 0) {
        AOV aov;
        aov.name = name;
        aov.offset = offset;
        aov.lightPathRule = rule;
        aov.width = w;
        aov.height = h;
        resource.film.aovs[name] = aov;
    }
    float4 At(uint64_t i) const { return resource.film.aovBuffer->read(i); }
    DeviceResource resource;
};

TEST(AOVAccessor, CompiledRules) {
    Film film;
    struct Case {
        const char *rule;
        bool routes;
        uint32_t mask, value, any;
    };
    const Case cases[] = {
        {"diffuse_d_*", true, 0x1FF, 0x001, 0},
        {"specular_i_*", true, 0x1FF, 0x102, 0},
        {"emission_*", true, 0x0FF, 0x010, 0},
        {"*_*_key", true, 0xFFFFFE00, 0x600, 0},
        {"*_*", true, 0x0, 0x0, 0},
        {"*_*_*", true, 0x0, 0x0, 0},
        {"diffuse_indirect_*", true, 0x1FF, 0x001, 0}, // only exactly "i" is indirect
        {"diffuse_d_key_extra", true, 0xFFFFFFFF, 0x601, 0},
        {"volume_i_fill", true, 0xFFFFFFFF, 0x320, 0},
        {"diffuse+specular_i_*", true, 0x100, 0x100, 0x3},
        {"sss+transmission+emission_*", true, 0x0, 0x0, 0x1C},
        // Refused: a misspelt component or light group would misroute light.
        {"difuse_d_*", false, 0, 0, 0},
        {"diffuse+spec_d_*", false, 0, 0, 0},
        {"diffuse_d_nobody", false, 0, 0, 0},
        {"subsurface_*", false, 0, 0, 0}, // the component is "sss"
        // One token: routes nothing.
        {"diffuse", false, 0, 0, 0},
        {"d", false, 0, 0, 0},
    };
    for (const Case &c : cases) {
        AOVAccessor::PathRule r;
        std::string problem;
        EXPECT_EQ(AOVAccessor::CompileRule(c.rule, &film.resource, r, &problem), c.routes) << c.rule;
        if (!c.routes) continue;
        EXPECT_TRUE(problem.empty()) << c.rule;
        EXPECT_EQ(r.mask, c.mask) << c.rule;
        EXPECT_EQ(r.value, c.value) << c.rule;
        EXPECT_EQ(r.anyComponents, c.any) << c.rule;
    }
    AOVAccessor::PathRule r;
    std::string problem;
    EXPECT_FALSE(AOVAccessor::CompileRule("diffuse_d_nobody", &film.resource, r, &problem));
    EXPECT_NE(problem.find("nobody"), std::string::npos) << problem;
    EXPECT_EQ(AOVAccessor::PathCode(2u, true, 3u), 0x702u);
    EXPECT_EQ(AOVAccessor::PathCode(5u, false, 0u), 0x010u);
}

TEST(AOVAccessor, RadianceRoutedByRule) {
    Film film;
    film.Add("beauty", 0);
    film.Add("diffuse direct", 4, "diffuse_d_*");
    film.Add("specular indirect", 8, "specular_i_*");
    film.Add("key light", 12, "*_*_key");
    film.Add("diffuse or specular", 16, "diffuse+specular_*");
    film.Add("no rule", 20, "diffuse");
    film.Add("misspelt", 24, "difuse_d_*");
    AOVAccessor aov{&film.resource};
    EXPECT_TRUE(aov.HasLPE());
    struct Contribution {
        uint32_t component;
        bool indirect;
        uint32_t group;
    };
    // pixel 1, radiance 1 each
    const Contribution contributions[] = {
        {1, false, 0}, // diffuse direct
        {2, true, 3},  // specular indirect, key
        {1, true, 1},  // diffuse indirect, fill
        {3, false, 3}, // transmission direct, key
    };
    for (const Contribution &c : contributions)
        aov.AddRadiance(1u, float3{1, 1, 1}, 1.0f, c.component, c.indirect, c.group);
    EXPECT_EQ(film.At(4 + 1).x, 1.0f);  // diffuse direct: the first only
    EXPECT_EQ(film.At(8 + 1).x, 1.0f);  // specular indirect: the second
    EXPECT_EQ(film.At(12 + 1).x, 2.0f); // key: second and fourth
    EXPECT_EQ(film.At(16 + 1).x, 3.0f); // diffuse or specular: all but the transmission
    EXPECT_EQ(film.At(16 + 1).w, 3.0f);
    EXPECT_EQ(film.At(20 + 1).x, 0.0f); // a one-token rule routes nothing
    EXPECT_EQ(film.At(24 + 1).w, 0.0f); // a refused rule routes nothing
    EXPECT_EQ(film.At(0 + 1).x, 0.0f);  // beauty has no rule
    EXPECT_EQ(film.At(4 + 0).x, 0.0f);  // other pixels untouched
}

// An AOV follows the render size unless both of its own sides are set; the
// count does not wrap at 32 bits.
TEST(AOVRecord, PixelCountFollowsTheRenderSizeUnlessBothOwnSidesAreSet) {
    const struct {
        uint32_t ownWidth, ownHeight;
        bool custom;
        uint64_t pixels; // at 1920 x 1080
    } cases[] = {
        {0, 0, false, 2073600},
        {0, 64, false, 2073600},
        {256, 0, false, 2073600},
        {256, 64, true, 16384},
        {65536, 65536, true, uint64_t{1} << 32},
    };
    for (const auto &c : cases) {
        AOV aov;
        aov.width = c.ownWidth;
        aov.height = c.ownHeight;
        EXPECT_EQ(aov.HasCustomResolution(), c.custom) << c.ownWidth << " x " << c.ownHeight;
        EXPECT_EQ(aov.PixelCount(1920, 1080), c.pixels) << c.ownWidth << " x " << c.ownHeight;
    }
    AOV follows;
    EXPECT_EQ(follows.PixelCount(65536, 65536), uint64_t{1} << 32);
}

TEST(AOVAccessor, ValuesByPixelAndPosition) {
    Film film;
    film.Add("albedo", 0);
    film.Add("fine", 8, "", 4, 4); // a custom 4 x 4 raster
    AOVAccessor aov{&film.resource};
    EXPECT_TRUE(aov.HasAOV("albedo"));
    EXPECT_FALSE(aov.HasAOV("missing"));
    EXPECT_FALSE(aov.HasCustomResolution("albedo"));
    EXPECT_TRUE(aov.HasCustomResolution("fine"));
    EXPECT_FALSE(aov.HasLPE());

    aov.AddValue("albedo", 2u, float3{1, 2, 3}, 0.5f);
    aov.AddValue("albedo", 2u, float3{1, 0, 0}, 0.5f);
    EXPECT_EQ(film.At(2).x, 2.0f);
    EXPECT_EQ(film.At(2).w, 1.0f);
    EXPECT_EQ(aov.GetValue("albedo", 2u).y, 2.0f);
    aov.SetValue("albedo", 3u, float4{9, 8, 7, 6});
    EXPECT_EQ(film.At(3).z, 7.0f);
    // OverwriteValue on (a, b, c, 4) with weight 1 stores (5v, 5).
    film.resource.film.aovBuffer->write(1, float4{3, 3, 3, 4});
    aov.OverwriteValue("albedo", 1u, float3{2, 2, 2}, 1.0f);
    EXPECT_EQ(film.At(1).x, 10.0f);
    EXPECT_EQ(film.At(1).w, 5.0f);

    // Unregistered names write nothing and read zero.
    aov.AddValue("missing", 0u, float3{1, 1, 1}, 1.0f);
    EXPECT_EQ(aov.GetValue("missing", 0u).w, 0.0f);
    EXPECT_EQ(film.At(0).w, 0.0f);

    // Positions in the custom raster: (1, 1) the last element, negative
    // positions the first.
    aov.AddValue("fine", float2{1.0f, 1.0f}, float3{1, 1, 1}, 1.0f);
    EXPECT_EQ(film.At(8 + 15).w, 1.0f);
    aov.AddValue("fine", float2{-0.3f, -2.0f}, float3{1, 1, 1}, 1.0f);
    EXPECT_EQ(film.At(8 + 0).w, 1.0f);
    aov.AddValue("fine", float2{0.6f, 0.3f}, float3{1, 1, 1}, 1.0f); // px 2, py 1
    EXPECT_EQ(film.At(8 + 1 * 4 + 2).w, 1.0f);
    EXPECT_EQ(aov.GetValue("fine", float2{0.6f, 0.3f}).w, 1.0f);
    aov.AtomicAddValue(aov.Find("fine"), float2{0.6f, 0.3f}, float3{2, 0, 0}, 0.5f);
    EXPECT_EQ(film.At(8 + 1 * 4 + 2).x, 3.0f);
    EXPECT_EQ(film.At(8 + 1 * 4 + 2).w, 1.5f);

    // Without a resource nothing exists.
    AOVAccessor none{nullptr};
    EXPECT_FALSE(none.HasAOV("albedo"));
    none.AddRadiance(0u, float3{1, 1, 1}, 1.0f, 1u, false, 0u);
}

} // namespace
} // namespace orvane
