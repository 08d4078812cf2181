// Classic XGen descriptions: the procedural's argument string, the answers
// the callback gives XGen, batches collected into curves (radii, second
// samples, per-strand primvars), the division of large curves and the
// curve pass over a description of two patches with the fake procedural.

#include "Support/MayaMeshes.h"
#include "Support/MayaPluginFixture.h"

#include "translator/CurveDivision.h"
#include "translator/SceneDelegate.h"
#include "translator/XGenArguments.h"
#include "translator/XGenCollection.h"

#include "FakeXGen.h"

#include "Internal/Logger.h"
#include "Scene/Curve.h"

#include <numeric>

namespace orvane::test {
namespace {

using namespace orvane_maya;

class XGen : public MayaPluginTest {
protected:
    void SetUp() override {
        MayaPluginTest::SetUp();
        // The fake procedural keeps its patches, recorded arguments and thread count between
        // tests, so they are cleared before each one.
        fakexgen::Reset();
        // Centimetres give an identity "-world" matrix; a test of another unit replaces this
        // answer.
        fakemaya::AnswerMel("currentUnit -q -linear", std::string("cm"));
    }
};

// `n` primitives of `k` points; point j of primitive p at (p, j, 0), the
// second sample 1 higher in z.
fakexgen::Batch Primitives(unsigned n, unsigned k, bool secondSample = false) {
    // Points lie strand after strand in one flat list per motion sample, so point j of primitive p
    // has index p * k + j.
    fakexgen::Batch b;
    b.primitives = n;
    b.samples.resize(secondSample ? 2 : 1);
    for (unsigned p = 0; p < n; ++p)
        for (unsigned j = 0; j < k; ++j) {
            b.samples[0].push_back({float(p), float(j), 0.0f});
            if (secondSample) b.samples[1].push_back({float(p), float(j), 1.0f});
        }
    // XGen gives widths while curves store radii, so strands without widths of their own end up
    // with a radius of 0.2.
    b.constantWidth = 0.4f;
    return b;
}

TEST_F(XGen, ArgumentString) {
    // The identity matrix as sixteen values split by semicolons, which is the result for
    // centimetres and for an unknown unit.
    const std::string world = " -world 1;0;0;0;0;1;0;0;0;0;1;0;0;0;0;1";
    // The frame is passed on as 1.001 for 1.0. The last two arguments are empty, so both file
    // names are built from the scene prefix and the palette.
    EXPECT_EQ(ConstructXGenProceduralCommand(1.0, 24.0, "/s/shot", "pal", "desc", "pSphere1", false, {}, {}, "", ""),
              "-debug 1 -warning 1 -stats 1 -frame 1.001 -file /s/shot__pal.xgen -palette pal -geom /s/shot__pal.abc"
              " -patch pSphere1 -description desc -fps 24.000000" + world);
    // Each case lists texts that must occur and texts that must not. The blanks around an expected
    // text pin the whole value, so " -frame 12.001 " does not match a longer number. The world
    // scale is centimetres per unit: 0.1 for a millimetre, 160934 for a mile. A negative frame
    // moves away from zero, -3 to -3.001. Motion options need motion switched on and two non-empty
    // time lists of equal length.
    struct Case {
        const char *name;
        double frame = 1.0;
        std::string palette = "pal", unit = "cm", xgenFile, geometryFile;
        bool motion = false;
        std::vector<float> lookup, placement;
        std::vector<std::string> expected, absent;
    } cases[] = {
        {"frame 12", 12.0, "pal", "cm", "", "", false, {}, {}, {" -frame 12.001 "}, {}},
        {"frame 24.5", 24.5, "pal", "cm", "", "", false, {}, {}, {" -frame 24.501 "}, {}},
        {"frame -3", -3.0, "pal", "cm", "", "", false, {}, {}, {" -frame -3.001 "}, {}},
        {"miles", 1.0, "pal", "mi", "", "", false, {}, {}, {" -world 160934;0;0;0;0;160934;"}, {}},
        {"millimetres", 1.0, "pal", "mm", "", "", false, {}, {}, {" -world 0.1;0;0;0;0;0.1;"}, {}},
        {"unknown unit", 1.0, "pal", "parsec", "", "", false, {}, {}, {world}, {}},
        {"namespace",
         1.0,
         "ns:pal",
         "cm",
         "",
         "",
         false,
         {},
         {},
         {" -file /s/shot__ns__pal.xgen ", " -geom /s/shot__ns__ns__pal.abc ", " -palette pal "},
         {}},
        {"files given", 1.0, "pal", "cm", "/x/a.xgen", "/x/b.abc", false, {}, {},
         {" -file /x/a.xgen ", " -geom /x/b.abc "}, {"shot"}},
        {"motion", 1.0, "pal", "cm", "", "", true, {0.0f, 0.5f}, {0.0f, 0.5f},
         {world + " -interpolation linear -motionSamplesLookup 0.000000 0.500000 -motionSamplesPlacement 0.000000 "
                  "0.500000"},
         {}},
        {"motion without times", 1.0, "pal", "cm", "", "", true, {}, {}, {}, {"-interpolation"}},
        {"times of two lengths", 1.0, "pal", "cm", "", "", true, {0.0f}, {0.0f, 0.5f}, {}, {"-interpolation"}},
        {"times without motion", 1.0, "pal", "cm", "", "", false, {0.0f}, {0.0f}, {}, {"-interpolation"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The builder asks Maya for the unit through MEL, so the answer has to be in place before
        // the call below.
        fakemaya::AnswerMel("currentUnit -q -linear", c.unit);
        const std::string a = ConstructXGenProceduralCommand(c.frame, 24.0, "/s/shot", c.palette, "desc", "p", c.motion,
                                                             c.lookup, c.placement, c.xgenFile, c.geometryFile);
        for (const std::string &e : c.expected) EXPECT_NE(a.find(e), std::string::npos) << a;
        // With both files given, the absent text "shot" shows that the scene prefix is not used at
        // all.
        for (const std::string &e : c.absent) EXPECT_EQ(a.find(e), std::string::npos) << a;
    }
}

TEST_F(XGen, PathsWithWhiteSpaceAreNotPasted) {
    // The arguments form one string split at white space, so a path with a blank would fall apart;
    // the builder returns an empty string instead. One case has the blank in the prefix, the other
    // in a given file.
    for (auto [prefix, file] : {std::pair<std::string, std::string>{"/my scenes/shot", ""}, {"/s/shot", "/x/a b.xgen"}})
        EXPECT_EQ(ConstructXGenProceduralCommand(1.0, 24.0, prefix, "pal", "desc", "p", false, {}, {}, file, ""), "");
}

TEST_F(XGen, PatchNames) {
    // The results are what remains after dropping the characters both names share at their ends.
    // "pSphere1" loses only the "1" it has in common with "description1", while "ption1" is used
    // up completely. The underscore of "pSphere1_" stays here, although the curve pass hands XGen
    // "pSphere1".
    const struct {
        const char *description, *name, *patch;
    } cases[] = {
        {"description1", "pSphere1_description1", "pSphere1_"},
        {"description1", "pSphere1", "pSphere"},
        {"description1", "description1", ""},
        {"description1", "ption1", ""},
        {"", "pSphere1", "pSphere1"},
    };
    for (const auto &c : cases) EXPECT_EQ(ExtractPatch(c.description, c.name), c.patch) << c.name;
}

TEST_F(XGen, CallbackAnswers) {
    std::vector<compute::float2> uvs;
    ORVXGenCallback callback(&uvs);
    using C = XGenRenderAPI::ProceduralCallbacks;
    // The queries go by ordinal, so the test also fixes which number gets which answer. The text
    // is copied at once, so a later query cannot change one already taken.
    auto text = [&](int ordinal) { return std::string(callback.get(static_cast<C::EStringAttribute>(ordinal))); };
    EXPECT_EQ(text(1), "xgenCache/");
    EXPECT_EQ(text(5), "false, 0, 0, -1");
    EXPECT_EQ(text(6), "90, 90");
    EXPECT_EQ(text(7), "1");
    EXPECT_EQ(text(8), "1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1");
    // An attribute without an answer gives an empty text, not null, from which no std::string
    // could be built.
    EXPECT_EQ(text(2), "");
    // The frame is cut toward zero: -3.5 becomes "-3", where rounding down would give "-4".
    for (auto [frame, expected] : {std::pair{12.7f, "12"}, {-3.5f, "-3"}, {0.0f, "0"}}) {
        callback.frame = frame;
        EXPECT_EQ(text(4), expected);
    }
    // Without motion: no sample times and no shutter.
    EXPECT_EQ(callback.get(static_cast<C::EFloatArrayAttribute>(4)), nullptr);
    // The size has to agree with the null pointer above, or a caller would read through it.
    EXPECT_EQ(callback.getSize(static_cast<C::EFloatArrayAttribute>(4)), 0u);
    EXPECT_EQ(callback.get(static_cast<C::EFloatAttribute>(1)), 0.0f);
    callback.motionSampleTimes = {0.0f, 0.5f};
    callback.halfShutter = 0.25f;
    ASSERT_EQ(callback.getSize(static_cast<C::EFloatArrayAttribute>(4)), 2u);
    EXPECT_EQ(callback.get(static_cast<C::EFloatArrayAttribute>(4))[1], 0.5f);
    // The sample times answer ordinal 4 alone; another float array stays null even after they are
    // set.
    EXPECT_EQ(callback.get(static_cast<C::EFloatArrayAttribute>(0)), nullptr);
    EXPECT_EQ(callback.get(static_cast<C::EFloatAttribute>(1)), 0.25f);
    EXPECT_EQ(callback.get(static_cast<C::EFloatAttribute>(0)), 0.0f);
    EXPECT_TRUE(callback.get(static_cast<C::EBoolAttribute>(0)));
    EXPECT_FALSE(callback.get(static_cast<C::EBoolAttribute>(1)));
    EXPECT_STREQ(callback.getOverride("anything"), "");
    XGenRenderAPI::mat44 m{};
    // Set to something other than identity first, so the check fails if getTransform leaves the
    // matrix as it was.
    m._01 = 5.0f;
    callback.getTransform(3.0f, m);
    // The fields are separate members, so they are copied into an array that the loop can index.
    const float rows[4][4] = {{m._00, m._01, m._02, m._03},
                              {m._10, m._11, m._12, m._13},
                              {m._20, m._21, m._22, m._23},
                              {m._30, m._31, m._32, m._33}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(rows[r][c], r == c ? 1.0f : 0.0f) << r << ", " << c;
    // Filled with values that are easy to recognise: a refused request must leave the caller's box
    // as it was.
    XGenRenderAPI::bbox box{7, 7, 7, 8, 8, 8};
    EXPECT_FALSE(callback.getArchiveBoundingBox("a.abc", box));
    EXPECT_EQ(box.xmin, 7.0);
    EXPECT_EQ(box.zmax, 8.0);
}

TEST_F(XGen, CameraTexts) {
    // An empty path stands for no camera and gives the same camera text as a callback that was
    // never given one.
    const XGenCameraParams none = GetXGenCameraParams(MDagPath());
    EXPECT_EQ(none.cameraText, "false, 0, 0, -1");
    MObject ortho = AddCamera("top", {0.0f, 10.0f, 0.0f});
    MDagPath orthoShape = fakemaya::PathOf(ortho);
    // "orthographic" is set on the camera shape, while AddCamera's node leads to the transform
    // above it, so the path is extended first.
    orthoShape.extendToShape();
    fakemaya::SetBool(orthoShape.node(), "orthographic", true);
    // The camera stands at y = 10, yet the matrix is the identity: an orthographic camera's
    // position does not reach XGen.
    EXPECT_EQ(GetXGenCameraParams(fakemaya::PathOf(ortho)).inverseMatrixText, "1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1");

    // 35 mm with a one-inch film: 2 atan(12.7 / 35) = 39.8873 degrees.
    const XGenCameraParams p = GetXGenCameraParams(fakemaya::PathOf(AddCamera("persp", {1.0f, 2.0f, 3.0f})));
    EXPECT_EQ(p.cameraText, "true, 0, 0, -1");
    EXPECT_EQ(p.fieldOfViewText, "39.8873, 39.8873");
    EXPECT_EQ(p.aspectRatioText, "1");
    // The inverse matrix is written row by row with the translation in the last row, so a camera
    // at (1, 2, 3) gives -1, -2, -3.
    EXPECT_EQ(p.inverseMatrixText, "1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, -2, -3, 1");
}

TEST_F(XGen, BatchesBecomeStrandsWithInterpolatedRadii) {
    fakexgen::Batch constant = Primitives(2, 3, true);
    fakexgen::Batch perPoint = Primitives(1, 3, true);
    perPoint.widths = {1.0f, 2.0f, 4.0f}; // one per control point
    fakexgen::Batch twoWidths = Primitives(1, 5, true);
    // Five points between widths 1 and 3 get 1, 1.5, 2, 2.5 and 3; halved, these are the radii 0.5
    // to 1.5 expected below.
    twoWidths.widths = {1.0f, 3.0f}; // root and tip: interpolated along the strand
    fakexgen::Batch onePerStrand = Primitives(1, 2, true);
    // The 9 must not show up anywhere: both points of this strand get the radius 0.2 from the
    // constant width 0.4.
    onePerStrand.widths = {9.0f}; // one per primitive: the constant width
    // Three faces, whose strands are appended face by face and batch by batch; the last holds an
    // empty batch, which must add no strand.
    fakexgen::SetPatch("p", {{constant, perPoint}, {twoWidths, onePerStrand}, {fakexgen::Batch{}}});
    Curve curve("c");
    // A leftover entry would make seventeen end positions for sixteen points and shift every one
    // of them.
    curve.endPositions.push_back({}); // emptied first
    FillXGProceduralCurve("-patch p", curve, 0.0f, 10.0f, 0.0f, XGenCameraParams());

    EXPECT_EQ(curve.strandSizes, (std::vector<uint32_t>{3, 3, 3, 5, 2}));
    ASSERT_EQ(curve.controlPoints.size(), 16u);
    ASSERT_EQ(curve.endPositions.size(), 16u);
    // Index 4 is point 1 of the second strand: x is its primitive number 1, and y is 1 plus the
    // offset of 10.
    EXPECT_FLOAT_EQ(curve.controlPoints[4].x, 1.0f);
    EXPECT_FLOAT_EQ(curve.controlPoints[4].y, 11.0f) << "the offset is added";
    EXPECT_FLOAT_EQ(curve.endPositions[4].z, 1.0f);
    EXPECT_FLOAT_EQ(curve.endPositions[4].y, 11.0f);
    // Half the widths in strand order: two constant strands, then 1, 2, 4, then the interpolated
    // strand, then the constant one again.
    const float expected[] = {0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.2f, 0.5f, 1.0f, 2.0f,
                              0.5f, 0.75f, 1.0f, 1.25f, 1.5f, 0.2f, 0.2f};
    for (size_t i = 0; i < 16; ++i) EXPECT_NEAR(curve.controlPoints[i].w, expected[i], 1e-6f) << i;
    EXPECT_TRUE(curve.primvars.empty()) << "no root uvs and no custom attributes";
    // The fill must have destroyed every patch renderer it created by the time it returns.
    EXPECT_EQ(fakexgen::LivePatchRenderers(), 0);
}

TEST_F(XGen, RootUvsAndUniformAttributesBecomePerStrandPrimvars) {
    fakexgen::Batch a = Primitives(2, 2);
    a.rootU = {0.1f, 0.2f};
    a.rootV = {0.3f, 0.4f};
    // A "uniform" name gives the type and then the primvar's name; a color holds three floats per
    // strand, a float one. "other" has no such prefix and is skipped, which leaves three primvars
    // with "uv".
    a.attributes = {{"uniform color tint", {1, 0, 0, 0, 1, 0}}, {"uniform float age", {5, 6}}, {"other", {1, 2}}};
    fakexgen::Batch b = Primitives(1, 2);
    b.rootU = {0.5f};
    b.rootV = {0.6f};
    b.attributes = {{"uniform color tint", {0, 0, 1}}, {"uniform float age", {7}}};
    fakexgen::SetPatch("p", {{a, b}});
    Curve curve("c");
    FillXGProceduralCurve("-patch p", curve, 0, 0, 0, XGenCameraParams());
    ASSERT_EQ(curve.primvars.size(), 3u);
    const Primvar &uv = curve.primvars.at("uv");
    EXPECT_EQ(uv.varyingType, PrimvarVaryingType::Uniform);
    EXPECT_EQ(uv.dataType, PrimvarDataType::Float2);
    ASSERT_EQ(uv.numElements, 3u);
    // Element 2 is the only strand of the second batch, after the two of the first, so the batches
    // were joined in order.
    EXPECT_FLOAT_EQ(uv.Elements<compute::float2>()[2].y, 0.6f);
    const Primvar &tint = curve.primvars.at("tint");
    EXPECT_EQ(tint.dataType, PrimvarDataType::Float3);
    ASSERT_EQ(tint.numElements, 3u);
    // The primvar says Float3, but its elements lie four floats apart, so they are read as float4;
    // reading them as tightly packed triples would miss from the second element on.
    EXPECT_FLOAT_EQ(tint.Elements<compute::float4>()[1].y, 1.0f);
    EXPECT_FLOAT_EQ(tint.Elements<compute::float4>()[2].z, 1.0f);
    const Primvar &age = curve.primvars.at("age");
    EXPECT_EQ(age.dataType, PrimvarDataType::Float);
    EXPECT_EQ(std::vector<float>(age.Elements<float>(), age.Elements<float>() + 3), (std::vector<float>{5, 6, 7}));
}

TEST_F(XGen, FlushesFromWorkerThreadsAreTakenOneAtATime) {
    // 32 faces of 50 batches on 8 threads at once; an unguarded append
    // would lose or tear strands.
    std::vector<fakexgen::Face> faces(32, fakexgen::Face(50, Primitives(4, 3, true)));
    // The attribute, one value for each of the four primitives, makes every flush append to a
    // primvar as well as to the strands and both sets of points.
    for (auto &face : faces)
        for (auto &batch : face) batch.attributes = {{"uniform float f", {1, 1, 1, 1}}};
    fakexgen::SetPatch("p", faces);
    // Must be set before the fill, which is what runs the procedural.
    fakexgen::SetParallelThreads(8);
    Curve curve("c");
    FillXGProceduralCurve("-patch p", curve, 0, 0, 0, XGenCameraParams());
    // 32 faces of 50 batches of 4 strands are 6400 strands, with 3 points each 19200; a single
    // lost append changes a count.
    EXPECT_EQ(curve.strandSizes.size(), 32u * 50 * 4);
    EXPECT_EQ(curve.controlPoints.size(), 32u * 50 * 4 * 3);
    EXPECT_EQ(curve.endPositions.size(), curve.controlPoints.size());
    EXPECT_EQ(curve.primvars.at("f").numElements, 32u * 50 * 4);
    EXPECT_EQ(fakexgen::LivePatchRenderers(), 0);
}

TEST_F(XGen, RejectedArgumentsAndMixedMotionSamples) {
    Curve rejected("c");
    // No patch of this name is registered, so the fake turns the arguments down; the curve has to
    // stay empty.
    FillXGProceduralCurve("-patch unknown", rejected, 0, 0, 0, XGenCameraParams());
    EXPECT_TRUE(rejected.strandSizes.empty());

    // A batch without a second sample beside one with it: the samples no
    // longer line up with the points and are dropped.
    fakexgen::SetPatch("p", {{Primitives(1, 2, true), Primitives(1, 2, false)}});
    Curve mixed("m");
    FillXGProceduralCurve("-patch p", mixed, 0, 0, 0, XGenCameraParams());
    // Both strands keep their points; only the motion is given up, so the curve is still.
    EXPECT_EQ(mixed.controlPoints.size(), 4u);
    EXPECT_TRUE(mixed.endPositions.empty());
}

TEST_F(XGen, LargeCurvesAreAddedInPiecesOf65536Strands) {
    // `kept` is what stays in the original curve after whole pieces of 65536 are taken off: 200000
    // - 3 * 65536 = 3392. Exactly 65536 strands are not divided.
    struct Case {
        size_t strands;
        std::vector<std::string> ids;
        size_t kept;
    } cases[] = {
        {65536, {"c"}, 65536},
        {65537, {"c", "c_0"}, 1},
        {200000, {"c", "c_0", "c_1", "c_2"}, 3392},
    };
    for (const Case &c : cases) {
        Scene scene{"division", true};
        auto curve = std::make_shared<Curve>("c");
        curve->materialId = "hair";
        curve->SetVisibilityMask(RAY_MASK_CAMERA);
        // Holds each strand's own number, so a piece that got another piece's values is found out
        // at its first element.
        Primvar index(PrimvarVaryingType::Uniform, PrimvarDataType::Float, static_cast<uint32_t>(c.strands));
        Primvar constant(PrimvarVaryingType::Constant, PrimvarDataType::Float, 1);
        // Three elements match none of the strand counts, so this primvar cannot be shared out
        // over the pieces.
        Primvar shortOne(PrimvarVaryingType::Uniform, PrimvarDataType::Float, 3);
        for (size_t s = 0; s < c.strands; ++s) {
            // Strand s has 1 + s % 3 points, all at x = s.
            const uint32_t n = 1 + s % 3;
            // Strand lengths run 1, 2, 3, 1 and so on, so the first point of a piece has to be
            // found by adding up lengths, not by multiplying.
            curve->strandSizes.push_back(n);
            for (uint32_t j = 0; j < n; ++j) {
                curve->controlPoints.push_back({float(s), float(j), 0.0f, 0.1f});
                curve->endPositions.push_back({float(s), float(j), 1.0f});
            }
            index.Elements<float>()[s] = float(s);
        }
        // Stored only now because the assignment copies the primvar; values written to `index`
        // later would not reach the curve.
        curve->primvars["index"] = index;
        curve->primvars["constant"] = constant;
        curve->primvars["short"] = shortOne;
        EXPECT_EQ(AddToSceneWithDivision(&scene, curve), c.ids);
        size_t strand = 0;
        for (size_t i = 1; i <= c.ids.size(); ++i) {
            // The pieces take the strands from the front and the original curve keeps the tail.
            // For four ids the index runs 1, 2, 3, 0; for a single id it is 0 at once.
            const std::string &id = c.ids[i % c.ids.size()]; // pieces first, the curve last
            auto part = scene.GetCurve(id);
            ASSERT_TRUE(part) << id;
            const size_t strands = part->strandSizes.size();
            EXPECT_EQ(strands, id == "c" ? c.kept : 65536u);
            // The start value is a size_t so that the sum is formed in that type and not in int.
            const size_t points = std::accumulate(part->strandSizes.begin(), part->strandSizes.end(), size_t{0});
            ASSERT_EQ(part->controlPoints.size(), points);
            ASSERT_EQ(part->endPositions.size(), points);
            // x holds the strand's number in the undivided curve, so first and last points show
            // that the pieces join without gap or overlap.
            EXPECT_EQ(part->controlPoints.front().x, float(strand)) << id;
            EXPECT_EQ(part->endPositions.back().x, float(strand + strands - 1)) << id;
            const Primvar &p = part->primvars.at("index");
            ASSERT_EQ(p.numElements, strands);
            ASSERT_EQ(p.data.size(), strands * 4);
            EXPECT_EQ(p.Elements<float>()[0], float(strand));
            EXPECT_EQ(part->primvars.count("short"), 0u) << "a per-strand primvar of the wrong count is dropped";
            EXPECT_EQ(part->primvars.count("constant"), id == "c" ? 1u : 0u);
            EXPECT_EQ(part->materialId, "hair");
            EXPECT_EQ(part->GetVisibilityMask(), RAY_MASK_CAMERA);
            // Moves on to the first strand of the next piece; after the last one it must equal the
            // strands put in.
            strand += strands;
        }
        EXPECT_EQ(strand, c.strands);
    }
}

class XGenDescription : public XGen {
protected:
    // Runs after the base set-up, so the fake procedural is already reset and the unit answered
    // when the nodes are made.
    void SetUp() override {
        XGen::SetUp();
        Globals();
        // The scene's path without its extension is the prefix of the collection's files,
        // "/scenes/shot__collection1.xgen".
        fakemaya::AnswerMel("file -q -sn", std::string("/scenes/shot.ma"));
        palette = fakemaya::CreateNode("transform", "collection1");
        description = fakemaya::CreateNode("transform", "description1", palette);
        shape = fakemaya::CreateNode("xgmDescription", "description1Shape", description);
        fakemaya::SetMatrix(description, Translation(0, 0, 5));
        // The patches are children of the description's transform, beside its shape; their names
        // join patch and description, and the pass takes the "-patch" value from them.
        for (const char *patch : {"pSphere1_description1", "pCube1_description1"})
            patches.push_back(fakemaya::CreateNode("transform", patch, description));
    }
    MObject palette, description, shape;
    std::vector<MObject> patches;
    Scene scene{"target", true};
    // Declared after `scene` because it takes the scene's address; members are destroyed in
    // reverse, so the delegate goes before the scene it points to.
    SceneDelegate delegate{&scene, false};
};

TEST_F(XGenDescription, EveryVisiblePatchIsACurveOfItsOwn) {
    fakexgen::Batch sphere = Primitives(2, 3);
    // Twenty points are more than the resample limit of 8 set below, while the sphere's three are
    // under it and must stay as they are.
    fakexgen::Batch cube = Primitives(1, 20);
    fakexgen::SetPatch("pSphere1", {{sphere}});
    fakexgen::SetPatch("pCube1", {{cube}});
    MObject engine = AddShadingEngine("furSG", "fur");
    // Material, visibility and resample limit are set on the description's shape, not on a patch,
    // and have to reach the curves of the patches.
    fakemaya::AssignShadingGroup(shape, engine);
    fakemaya::SetBool(shape, "primaryVisibility", false);
    fakemaya::SetInt(shape, "orvResampleLimit", 8);
    MObject set = fakemaya::CreateNode("objectSet", "causticSet");
    fakemaya::SetInt(set, "kestraCaustics", 1);
    // The set holds the description's transform, so its attribute has to be passed down to the
    // curves below.
    fakemaya::SetMembers(set, {description});
    delegate.originOffset = {0.0f, -1.0f, 0.0f};
    // The sets are read before the curves, whose flags come from them.
    delegate.ParseSets();
    delegate.ParseCurve(false, 0.0f);

    const std::string id = "/collection1/description1/description1Shape";
    const std::vector<std::string> ids{id + "/pSphere1_description1", id + "/pCube1_description1"};
    // The key is the description shape's id; each patch's own name is appended to it to form a
    // curve id.
    EXPECT_EQ(delegate.curvePieces.at(id), ids) << "light links find every patch under the description";
    auto a = scene.GetCurve(ids[0]), b = scene.GetCurve(ids[1]);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->strandSizes, (std::vector<uint32_t>{3, 3}));
    EXPECT_EQ(b->strandSizes, (std::vector<uint32_t>{8})) << "resampled to the limit";
    // Placed by the description's world matrix, then offset.
    EXPECT_FLOAT_EQ(a->controlPoints[3].x, 1.0f);
    EXPECT_FLOAT_EQ(a->controlPoints[3].y, -1.0f);
    EXPECT_FLOAT_EQ(a->controlPoints[3].z, 5.0f);
    EXPECT_FLOAT_EQ(a->controlPoints[0].w, 0.2f);
    EXPECT_EQ(a->materialId, "fur");
    // Switching off primary visibility removes the camera bit alone; the other ray kinds still see
    // the hair.
    EXPECT_EQ(a->GetVisibilityMask(), RAY_MASK_ALL & ~RAY_MASK_CAMERA);
    EXPECT_EQ(a->GetFlags(), 0x200u) << "the set's custom attribute";
    EXPECT_TRUE(delegate.curveMotionRecords.empty());

    const auto arguments = fakexgen::Arguments();
    // One run of the procedural for each patch, in the order of the patches.
    ASSERT_EQ(arguments.size(), 2u);
    EXPECT_NE(arguments[0].find(" -file /scenes/shot__collection1.xgen -palette collection1 "), std::string::npos)
        << arguments[0];
    EXPECT_NE(arguments[0].find(" -patch pSphere1 -description description1 -fps 24.000000 "), std::string::npos);
    const auto &mel = fakemaya::MelLog();
    // MEL commands name the shape by its full path with "|", while scene ids use "/".
    EXPECT_NE(std::find(mel.begin(), mel.end(), "dgeval |collection1|description1|description1Shape;"), mel.end());
    EXPECT_NE(std::find(mel.begin(), mel.end(), "catchQuiet(`xgmPushOver -d \"description1Shape\"`)"), mel.end());
}

TEST_F(XGenDescription, HiddenPatchesAndPatchesWithoutStrandsAddNothing) {
    // This patch is visible and runs, but returns no strand; the other would have a strand but is
    // hidden. Each of the two reasons is met once.
    fakexgen::SetPatch("pSphere1", {{fakexgen::Batch{}}});
    fakexgen::SetPatch("pCube1", {{Primitives(1, 2)}});
    fakemaya::SetVisible(patches[1], false);
    delegate.ParseCurve(false, 0.0f);
    EXPECT_EQ(fakexgen::Arguments().size(), 1u) << "the hidden patch runs no procedural";
    // Not even an empty list is recorded for the description.
    EXPECT_TRUE(delegate.curvePieces.empty());
    std::vector<const Curve *> curves;
    scene.GetAllCurves(curves);
    EXPECT_TRUE(curves.empty());
}

TEST_F(XGenDescription, MotionSamplesComeFromTheProcedural) {
    fakexgen::SetPatch("pSphere1", {{Primitives(2, 3, true)}});
    fakexgen::SetPatch("pCube1", {{Primitives(1, 2, true)}});
    fakemaya::SetCurrentFrame(12.0);
    delegate.ParseCurve(true, 0.5f);
    const auto queries = fakexgen::AskedQueries();
    ASSERT_EQ(queries.size(), 2u);
    EXPECT_EQ(queries[0].frame, "12");
    // The samples lie at the open and close of the 0.5 passed to the pass, and the half shutter is
    // 0.25.
    EXPECT_EQ(queries[0].sampleTimes, (std::vector<float>{0.0f, 0.5f}));
    EXPECT_FLOAT_EQ(queries[0].halfShutter, 0.25f);
    // The frame takes two forms: the argument string carries 12.001, while the callback answers
    // with the whole number "12".
    EXPECT_NE(fakexgen::Arguments()[0].find(" -frame 12.001 "), std::string::npos);
    EXPECT_NE(fakexgen::Arguments()[0].find("-motionSamplesLookup 0.000000 0.500000"), std::string::npos);
    auto a = scene.GetCurve("/collection1/description1/description1Shape/pSphere1_description1");
    ASSERT_TRUE(a);
    // Two strands of three points, each with a second position.
    ASSERT_EQ(a->endPositions.size(), 6u);
    // The second sample has z = 1 in XGen, and the description's matrix adds 5.
    EXPECT_FLOAT_EQ(a->endPositions[0].z, 6.0f) << "placed like the first sample";
}

TEST_F(XGenDescription, UnderTheSelectionOnlyDescriptionsBelowASelectedNode) {
    fakexgen::SetPatch("pSphere1", {{Primitives(1, 2)}});
    fakexgen::SetPatch("pCube1", {{Primitives(1, 2)}});
    const std::string id = "/collection1/description1/description1Shape";
    // The description's shape selected by itself is not enough; the pass looks for a selected node
    // above it, as the volume pass does.
    for (const auto &[selected, translated] : {std::pair{palette, true}, {description, true}, {shape, false}}) {
        Scene target{"selection", true};
        SceneDelegate d{&target, false};
        fakemaya::SetActiveSelection({selected});
        // The MEL log keeps growing, so its length is noted and only the commands of this pass are
        // examined.
        const size_t commands = fakemaya::MelLog().size();
        d.ParseCurveForSelected(false, 0.0f);
        EXPECT_EQ(bool(target.GetCurve(id + "/pSphere1_description1")), translated);
        EXPECT_EQ(d.curvePieces.count(id), translated ? 1u : 0u);
        const std::vector<std::string> run(fakemaya::MelLog().begin() + static_cast<std::ptrdiff_t>(commands),
                                           fakemaya::MelLog().end());
        const bool evaluated =
            std::find(run.begin(), run.end(), "dgeval |collection1|description1|description1Shape;") != run.end();
        // A description that is not translated is not evaluated either, so the selection pass
        // causes no needless XGen work.
        EXPECT_EQ(evaluated, translated);
        // The full pass sends this command for a description, but the selection pass must not,
        // whatever is selected.
        for (const std::string &command : run) EXPECT_EQ(command.find("xgmPushOver"), std::string::npos) << command;
    }
}

} // namespace
} // namespace orvane::test
