// Which primvars of a Hydra mesh become which core primvars, under which
// names, varying types and data types.

#include "HdKsPrimvars.h"

#include "HdTestSceneDelegate.h"
#include "gf/GfVec2f.h"
#include "gf/GfVec3f.h"
#include "hd/HdTokens.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using orvane::Primvar;
using orvane::PrimvarDataType;
using orvane::PrimvarVaryingType;

// One primvar as the scene delegate will hold it. An empty role is given for data that is not
// declared as texture coordinates.
struct Authored {
    const char *name;
    HdInterpolation interpolation;
    TfToken role;
    VtValue value;
};
// One entry expected in the converted map, looked up by name. The count is in elements, not
// floats: four Float2 values count as 4.
struct Stored {
    const char *name;
    PrimvarVaryingType varying;
    PrimvarDataType data;
    uint32_t count;
};

const TfToken texcoord = HdPrimvarRoleTokens->textureCoordinate;
// All n pairs are equal, because the tests using these sets look only at names, types and sizes,
// never at the coordinates.
VtValue Uvs(size_t n) { return VtValue(VtVec2fArray(n, GfVec2f(0.5f, 0.25f))); }

// Each case compares the complete result, so an empty stored list asserts that every authored
// primvar was left out.
TEST(HydraPrimvars, NamingAndTypes) {
    struct Case {
        const char *what;
        std::vector<Authored> authored;
        std::vector<Stored> stored;
    };
    // The texture coordinate cases pin the numbering. With no st or uv present, map1 takes the
    // plain name uv and map2 becomes uv0. In the case of A, B and st, st gets uv although it is
    // authored last; A is not stored because it is varying, yet B becomes uv1 rather than uv0.
    const std::vector<Case> cases{
        {"st alone", {{"st", HdInterpolationFaceVarying, texcoord, Uvs(4)}},
         {{"uv", PrimvarVaryingType::FaceVarying, PrimvarDataType::Float2, 4}}},
        {"st and st1", {{"st", HdInterpolationFaceVarying, texcoord, Uvs(4)}, {"st1", HdInterpolationFaceVarying, texcoord, Uvs(4)}},
         {{"uv", PrimvarVaryingType::FaceVarying, PrimvarDataType::Float2, 4},
          {"uv0", PrimvarVaryingType::FaceVarying, PrimvarDataType::Float2, 4}}},
        {"map1 and map2", {{"map1", HdInterpolationFaceVarying, texcoord, Uvs(4)}, {"map2", HdInterpolationFaceVarying, texcoord, Uvs(4)}},
         {{"uv", PrimvarVaryingType::FaceVarying, PrimvarDataType::Float2, 4},
          {"uv0", PrimvarVaryingType::FaceVarying, PrimvarDataType::Float2, 4}}},
        {"uv and st2", {{"uv", HdInterpolationFaceVarying, texcoord, Uvs(4)}, {"st2", HdInterpolationFaceVarying, texcoord, Uvs(4)}},
         {{"uv", PrimvarVaryingType::FaceVarying, PrimvarDataType::Float2, 4},
          {"uv0", PrimvarVaryingType::FaceVarying, PrimvarDataType::Float2, 4}}},
        {"normals", {{"normals", HdInterpolationVertex, TfToken(), VtValue(VtVec3fArray(3, GfVec3f(0, 0, 1)))}},
         {{"normal", PrimvarVaryingType::PerVertex, PrimvarDataType::Float3, 3}}},
        {"uniform ints keep their name", {{"faceId", HdInterpolationUniform, TfToken(), VtValue(VtIntArray{1, 2})}},
         {{"faceId", PrimvarVaryingType::Uniform, PrimvarDataType::UInt, 2}}},
        {"constant and excluded primvars",
         {{"displayColor", HdInterpolationConstant, TfToken(), VtValue(GfVec3f(1, 0, 0))},
          {"KS:Subdivide", HdInterpolationUniform, TfToken(), VtValue(VtIntArray{1})}},
         {}},
        {"a varying array", {{"weight", HdInterpolationVarying, TfToken(), VtValue(VtFloatArray{1, 2})}}, {}},
        {"a varying uv set uses up its number",
         {{"A", HdInterpolationVarying, texcoord, Uvs(4)},
          {"B", HdInterpolationFaceVarying, texcoord, Uvs(4)},
          {"st", HdInterpolationFaceVarying, texcoord, Uvs(4)}},
         {{"uv1", PrimvarVaryingType::FaceVarying, PrimvarDataType::Float2, 4},
          {"uv", PrimvarVaryingType::FaceVarying, PrimvarDataType::Float2, 4}}},
        {"unsupported value types", {{"d", HdInterpolationVertex, TfToken(), VtValue(VtDoubleArray{1.0})}}, {}},
    };
    for (const Case &c : cases) {
        // A new delegate and map for each case keep one case's primvars from being counted in the
        // next, since all of them use the same path.
        usdtest::HdTestSceneDelegate scene(nullptr);
        const SdfPath id("/mesh");
        // The value goes before the role here, the reverse of the field order in Authored.
        for (const Authored &a : c.authored) scene.AddPrimvar(id, TfToken(a.name), a.interpolation, a.value, a.role);
        std::map<std::string, Primvar> primvars;
        HdKsPrimvars::ConvertMeshPrimvars(&scene, id, primvars);
        // The names within a stored list are distinct, so an equal size together with the lookups
        // below proves that nothing unexpected was added.
        EXPECT_EQ(primvars.size(), c.stored.size()) << c.what;
        for (const Stored &s : c.stored) {
            const auto it = primvars.find(s.name);
            // This must be an ASSERT: the lines below dereference the iterator. A missing name
            // therefore ends the whole test, and later cases do not run.
            ASSERT_NE(it, primvars.end()) << c.what << ": " << s.name;
            EXPECT_EQ(it->second.varyingType, s.varying) << c.what << ": " << s.name;
            EXPECT_EQ(it->second.dataType, s.data) << c.what << ": " << s.name;
            EXPECT_EQ(it->second.numElements, s.count) << c.what << ": " << s.name;
            // The buffer is measured in bytes and must hold exactly the counted elements, with no
            // spare room at the end.
            EXPECT_EQ(it->second.data.size(), s.count * it->second.ElementSize()) << c.what;
        }
    }
}

TEST(HydraPrimvars, ValuesArePackedAndALongerDuplicateNeverOverruns) {
    usdtest::HdTestSceneDelegate scene(nullptr);
    const SdfPath id("/mesh");
    // Six different components make a shifted read visible in the checks below.
    scene.AddPrimvar(id, TfToken("normals"), HdInterpolationVertex,
                     VtValue(VtVec3fArray{GfVec3f(1, 2, 3), GfVec3f(4, 5, 6)}));
    // Both become "uv": the second is longer than the stored entry.
    scene.AddPrimvar(id, TfToken("st"), HdInterpolationFaceVarying, Uvs(2));
    scene.AddPrimvar(id, TfToken("uv"), HdInterpolationFaceVarying, Uvs(5));
    std::map<std::string, Primvar> primvars;
    HdKsPrimvars::ConvertMeshPrimvars(&scene, id, primvars);
    const float *n = primvars.at("normal").Elements<float>();
    EXPECT_EQ(n[0], 1.0f);
    EXPECT_EQ(n[2], 3.0f);
    // The second normal starts at float 4, after one unused float. Packed at 12 bytes, it would
    // start at float 3 and this would read 5.
    EXPECT_EQ(n[4], 4.0f) << "16-byte slots";
    EXPECT_EQ(n[6], 6.0f);
    EXPECT_EQ(primvars.at("uv").numElements, 2u) << "the first entry stays";
    // Two pairs of 4-byte floats take 2 x 8 = 16 bytes; the five pairs of the second set would
    // take 40.
    EXPECT_EQ(primvars.at("uv").data.size(), 16u);
}

} // namespace
