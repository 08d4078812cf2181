// The scene-archive reader on small files: polymesh blocks in text and
// base-85 form agree, shader nodes become the materials meshes name, and
// outside input (counts, indices, line ends, missing values) is read
// safely.

#include "Support/SceneArchives.h"

#include "translator/ASSParser.h"
#include "translator/ASSShaderNetwork.h"

#include "Internal/Support/LogCapture.h"
#include "Internal/Support/TempFolder.h"

#include "Scene/Light.h"
#include "Scene/Mesh.h"
#include "Scene/Scene.h"
#include "Scene/ShaderGraph/GraphMaterial.h"
#include "Scene/ShaderGraph/GraphNode.h"

#include <gtest/gtest.h>

#include <memory>

namespace orvane::test {
namespace {

using orvane::maya::ASSParser;

// Each test writes an archive text to a temporary folder, parses it and examines the resulting
// scene. The name given to the reader becomes the prefix of ids: a mesh m becomes standin1m, while
// a shader mat1 becomes standin1/mat1 with a separator. Tests call Read directly or through
// OnlyMesh, which leaves the scene in the fixture so that lights and materials of the same archive
// can be checked.
class SceneArchive : public ::testing::Test {
protected:
    // The 0.5 is the reader's x offset, so an expected x translation is the archive's plus 0.5: 3
    // becomes 3.5, and a missing matrix gives 0.5. The raw pointer from ParseScene is owned here
    // at once, and it is null when the file is missing.
    std::unique_ptr<Scene> Read(const std::string &text, const std::string &name = "standin1") {
        const std::string path = files.Write("archive.ass", text);
        return std::unique_ptr<Scene>(ASSParser(0.5f, 0.0f, 0.0f).ParseScene(path, name));
    }
    // Looks for the mesh that Polymesh names m. Null can mean no scene or no such mesh, which is
    // why callers assert the fixture's scene separately.
    std::shared_ptr<Mesh> OnlyMesh(const std::string &text) {
        scene = Read(text);
        return scene ? scene->GetMesh("standin1m") : nullptr;
    }
    template <typename T>
    static std::vector<T> Elements(const Primvar &p) {
        return std::vector<T>(p.Elements<T>(), p.Elements<T>() + p.numElements);
    }
    TempFolder files;
    std::unique_ptr<Scene> scene;
};

TEST_F(SceneArchive, PolymeshWithItsShaderNetwork) {
    auto s = Read(PlaneArchive(false));
    ASSERT_TRUE(s);
    auto mesh = s->GetMesh("standin1pPlane1");
    ASSERT_TRUE(mesh) << "the prefix and the name without a separator";
    EXPECT_EQ(mesh->faceVertexCounts, (std::vector<uint32_t>{4, 3}));
    // Two faces of 4 and 3 corners need 4 + 3 = 7 indices. The face-varying normals and uvs below
    // hold 7 values for the same reason, one per corner and with no index list.
    EXPECT_EQ(mesh->faceVertexIndices, (std::vector<uint32_t>{0, 1, 3, 2, 1, 4, 3}));
    ASSERT_EQ(mesh->vertices.size(), 5u);
    EXPECT_EQ(mesh->vertices[4].x, 2.0f);
    EXPECT_EQ(mesh->materialId, "standin1/mat1") << "quotes removed";
    const TransformMatrix &t = mesh->motionTransforms.at(0.0f);
    EXPECT_EQ(t.matrix[3].x, 5.5f) << "translation plus the reader's offset";
    EXPECT_EQ(t.matrix[3].z, 7.0f);
    const Primvar &normal = mesh->primvars.at("normal");
    EXPECT_EQ(normal.varyingType, PrimvarVaryingType::FaceVarying);
    EXPECT_EQ(normal.dataType, PrimvarDataType::Float3);
    ASSERT_EQ(normal.numElements, 7u);
    EXPECT_TRUE(normal.indices.empty());
    EXPECT_EQ(Elements<compute::float3>(normal)[4].y, 1.0f);
    const Primvar &uv = mesh->primvars.at("uv");
    ASSERT_EQ(uv.numElements, 7u);
    EXPECT_EQ(Elements<compute::float2>(uv)[3].x, 1.0f);
    EXPECT_EQ(Elements<compute::float2>(uv)[3].y, 1.0f);

    auto dome = s->GetLight("test_id");
    ASSERT_TRUE(dome);
    EXPECT_EQ(dome->type, Light::DOME);

    const auto *material = dynamic_cast<const GraphMaterial *>(s->GetMaterial("standin1/mat1"));
    ASSERT_TRUE(material);
    const auto &root = material->Node("mat1");
    ASSERT_TRUE(root);
    EXPECT_EQ(material->RootNode().get(), root.get());
    EXPECT_FLOAT_EQ(root->Inputs().at("specular").floatValue, 0.25f);
    ASSERT_TRUE(root->InputLinks().count("base_color"));
    EXPECT_EQ(root->InputLinks().at("base_color").otherNode, "tex1");
    const auto &image = material->Node("tex1");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->Inputs().at("texture").stringValue, "/tex/wood.png");
    EXPECT_FALSE(s->GetMaterial("standin1/tex1")) << "only named shaders become materials";
}

TEST_F(SceneArchive, Base85ArraysReadLikeTextArrays) {
    // Both reads use the same path. Declarators are initialized in order, so the text archive is
    // fully parsed before the base-85 one is written.
    auto text = Read(PlaneArchive(false)), packed = Read(PlaneArchive(true));
    ASSERT_TRUE(text && packed);
    auto a = text->GetMesh("standin1pPlane1"), b = packed->GetMesh("standin1pPlane1");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->faceVertexCounts, b->faceVertexCounts);
    EXPECT_EQ(a->faceVertexIndices, b->faceVertexIndices);
    ASSERT_EQ(a->vertices.size(), b->vertices.size());
    for (size_t i = 0; i < a->vertices.size(); ++i) EXPECT_EQ(a->vertices[i].y, b->vertices[i].y);
    for (const char *name : {"normal", "uv"}) {
        const Primvar &p = a->primvars.at(name), &q = b->primvars.at(name);
        EXPECT_EQ(p.numElements, q.numElements);
        EXPECT_EQ(p.data, q.data) << name;
    }
}

TEST_F(SceneArchive, CarriageReturnLineEndsReadLikeNewlines) {
    std::string crlf;
    for (char c : PlaneArchive(false)) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    auto a = Read(PlaneArchive(false)), b = Read(crlf);
    ASSERT_TRUE(a && b);
    auto m = a->GetMesh("standin1pPlane1"), n = b->GetMesh("standin1pPlane1");
    ASSERT_TRUE(m && n);
    EXPECT_EQ(m->faceVertexIndices, n->faceVertexIndices);
    EXPECT_EQ(m->primvars.at("uv").data, n->primvars.at("uv").data);
    // A carriage return that stayed on the end of a line would become part of a name such as this
    // and spoil the match.
    EXPECT_EQ(n->materialId, "standin1/mat1");
    EXPECT_TRUE(b->GetMaterial("standin1/mat1"));
}

// The body must end in a newline, or the closing brace would share the last line. The fixed name m
// is what OnlyMesh looks for.
std::string Polymesh(const std::string &body) { return "polymesh\n{\n name m\n" + body + "}\n"; }
// One face of three corners. The count 3 in the VECTOR header is in vectors, so nine numbers
// follow. The final newline lets cases append further parameters.
const std::string kTriangle = " nsides 1 1 UINT\n  3\n vidxs 3 1 UINT\n  0 1 2\n vlist 3 1 VECTOR\n  0 0 0 1 0 0 0 1 0\n";

// Each case is one archive and a check on what it yields. A failed ASSERT inside a check leaves
// that lambda alone, so the remaining cases still run.
TEST_F(SceneArchive, BlockRules) {
    struct Case {
        const char *name;
        std::string text;
        std::function<void(const Scene &, const std::shared_ptr<Mesh> &)> check;
    } cases[] = {
        {"no polymesh: the dome light alone", "options\n{\n}\n",
         [](const Scene &s, const std::shared_ptr<Mesh> &m) {
             EXPECT_FALSE(m);
             EXPECT_FALSE(s.HasMesh());
         }},
        {"a type line holding its brace is skipped", "polymesh {\n name m\n" + kTriangle + "}\n",
         [](const Scene &, const std::shared_ptr<Mesh> &m) { EXPECT_FALSE(m); }},
        {"without matrix: an identity placement", Polymesh(kTriangle),
         [](const Scene &, const std::shared_ptr<Mesh> &m) {
             ASSERT_TRUE(m);
             ASSERT_EQ(m->motionTransforms.count(0.0f), 1u);
             EXPECT_EQ(m->motionTransforms.at(0.0f).matrix[0].x, 1.0f);
             EXPECT_EQ(m->motionTransforms.at(0.0f).matrix[3].x, 0.5f) << "with the offset";
         }},
        {"the later matrix wins",
         Polymesh(kTriangle + " matrix\n 1 0 0 0\n 0 1 0 0\n 0 0 1 0\n 1 0 0 1\n matrix\n 1 0 0 0\n 0 1 0 0\n 0 0 1 0\n"
                              " 3 0 0 1\n"),
         [](const Scene &, const std::shared_ptr<Mesh> &m) {
             ASSERT_TRUE(m);
             // The last matrix moves by 3, plus the offset 0.5; the first would have given 1.5.
             EXPECT_EQ(m->motionTransforms.at(0.0f).matrix[3].x, 3.5f);
         }},
        {"shader in array form", Polymesh(kTriangle + " shader 1 1 NODE\n  \"mat\"\n"),
         [](const Scene &, const std::shared_ptr<Mesh> &m) {
             ASSERT_TRUE(m);
             // The word right after the parameter name is taken, which in array form is the count
             // 1 and not the node name on the next line.
             EXPECT_EQ(m->materialId, "standin1/1");
         }},
        {"shader without a value", Polymesh(kTriangle + " shader\n"),
         [](const Scene &, const std::shared_ptr<Mesh> &m) {
             ASSERT_TRUE(m);
             EXPECT_EQ(m->materialId, "");
         }},
        {"nidxs of another count: no normal", Polymesh(kTriangle + " nidxs 2 1 UINT\n  0 0\n nlist 1 1 VECTOR\n  0 0 1\n"),
         [](const Scene &, const std::shared_ptr<Mesh> &m) {
             ASSERT_TRUE(m);
             // Two normal indices can't cover three corners. The normals are left out while the
             // mesh itself stays.
             EXPECT_EQ(m->primvars.count("normal"), 0u);
         }},
        {"a parameter given twice: text values append", Polymesh(kTriangle + " vlist 1 1 VECTOR\n  5 5 5\n"),
         [](const Scene &, const std::shared_ptr<Mesh> &m) {
             ASSERT_TRUE(m);
             EXPECT_EQ(m->vertices.size(), 4u);
         }},
        {"a header without an uppercase type reads inline",
         Polymesh(" nsides 1 1 uint\n vidxs 3 1 UINT\n  0 1 2\n vlist 3 1 VECTOR\n  0 0 0 1 0 0 0 1 0\n"),
         [](const Scene &, const std::shared_ptr<Mesh> &m) {
             // The rest of the header line, 1 1, is read as the values. They add up to 2 corners
             // where vidxs has 3, so the mesh is dropped.
             EXPECT_FALSE(m) << "counts 1 and 1 do not fit three corners";
         }},
        {"an array last in its block ends at the brace",
         Polymesh(" nsides 1 1 UINT\n  3\n vlist 3 1 VECTOR\n  0 0 0 1 0 0 0 1 0\n vidxs 3 1 UINT\n  0 1 2\n") +
             "standard_surface\n{\n name other\n}\n",
         [](const Scene &, const std::shared_ptr<Mesh> &m) {
             ASSERT_TRUE(m) << "the next node's name does not rename the mesh";
             EXPECT_EQ(m->faceVertexIndices.size(), 3u);
         }},
        {"a shader node named in quotes matches no mesh",
         Polymesh(kTriangle + " shader \"mat\"\n") + "standard_surface\n{\n name \"mat\"\n}\n",
         [](const Scene &s, const std::shared_ptr<Mesh> &m) {
             ASSERT_TRUE(m);
             // Quotes are stripped from the reference, but no material answers to the bare id,
             // because the node was named with its quotes.
             EXPECT_EQ(m->materialId, "standin1/mat");
             EXPECT_FALSE(s.GetMaterial("standin1/mat"));
         }},
        {"a '#' after text is data", Polymesh(" nsides 1 1 UINT\n  3 # three\n vidxs 3 1 UINT\n  0 1 2\n vlist 3 1 VECTOR\n"
                                              "  0 0 0 1 0 0 0 1 0\n"),
         [](const Scene &, const std::shared_ptr<Mesh> &m) {
             ASSERT_TRUE(m);
             EXPECT_EQ(m->faceVertexCounts, std::vector<uint32_t>{3});
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // This has to come before any use of scene, since it replaces the scene of the previous
        // case.
        auto mesh = OnlyMesh(c.text);
        ASSERT_TRUE(scene);
        EXPECT_TRUE(scene->GetLight("test_id"));
        c.check(*scene, mesh);
    }
}

TEST_F(SceneArchive, OutsideInputIsRefusedWithAWarning) {
    struct Case {
        const char *name;
        std::string text;
        // Damage to the topology (counts, corner indices) or a missing name drops the mesh; damage
        // to optional data such as uvs or normals does not.
        bool meshKept;
        const char *warning;
    } cases[] = {
        {"negative count", Polymesh(" nsides -1 1 UINT\n  3\n vidxs 3 1 UINT\n  0 1 2\n vlist 3 1 VECTOR\n  0 0 0 1 0 0 0 1 0\n"),
         false, "\"nsides\" declares -1"},
        {"text count past the file", Polymesh(" nsides 4000000000 1 UINT\n  3\n" + kTriangle.substr(kTriangle.find(" vidxs"))),
         false, "\"nsides\" declares 4000000000"},
        {"base-85 count past its data", Polymesh(kTriangle + " uvidxs 1000000 1 b85UINT\n" + Bytes({0, 1, 2}) + "\n"), true,
         "\"uvidxs\" declares 1000000"},
        {"corner index past the points", Polymesh(" nsides 1 1 UINT\n  3\n vidxs 3 1 UINT\n  0 1 9\n vlist 3 1 VECTOR\n"
                                                  "  0 0 0 1 0 0 0 1 0\n"),
         false, "do not fit"},
        {"normal index past its list",
         Polymesh(kTriangle + " nidxs 3 1 UINT\n  0 7 9\n nlist 1 1 VECTOR\n  0 0 1\n"), true,
         "2 \"normal\" indices past their list"},
        {"name without a value", "polymesh\n{\n name\n" + kTriangle + "}\n", false, "doesn't have an id"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case and before the read, so a warning from an earlier case can't
        // satisfy this one.
        LogCapture log;
        auto mesh = OnlyMesh(c.text);
        ASSERT_TRUE(scene);
        EXPECT_EQ(bool(mesh), c.meshKept);
        EXPECT_NE(log.Text().find(c.warning), std::string::npos) << log.Text();
        // The extra check is tied to its case by name, so renaming the table entry without this
        // line would skip it silently.
        if (std::string(c.name) == "normal index past its list") {
            // The indices are 0, 7 and 9 and the list has one entry. Corner 0 gets (0, 0, 1) and
            // the other two get the default, hence the 2 in the warning.
            const auto normals = Elements<compute::float3>(mesh->primvars.at("normal"));
            EXPECT_EQ(normals[0].z, 1.0f);
            EXPECT_EQ(normals[1].z, 0.0f) << "the default element";
        }
    }
}

TEST_F(SceneArchive, ShaderParametersByKind) {
    // surf links to mix through coat_color and mix links back through shader1, so a builder that
    // followed links without remembering the nodes it had made would never end. The last block has
    // a quoted type and no name.
    const std::string text = Polymesh(kTriangle + " shader \"surf\"\n") +
                             "standard_surface\n{\n name surf\n base_color 0.1 0.2 0.3 1\n specular 0.5 0.7\n"
                             " specular_roughness true\n coat_color mix.outColor\n base 0.5\n}\n"
                             "mix_shader\n{\n name mix\n shader1 surf\n}\n"
                             "\"quoted\"\n{\n}\n";
    scene = Read(text);
    ASSERT_TRUE(scene);
    const auto *material = dynamic_cast<const GraphMaterial *>(scene->GetMaterial("standin1/surf"));
    ASSERT_TRUE(material);
    const auto &root = material->Node("surf");
    ASSERT_TRUE(root);
    const auto &color = root->Inputs().at("base_color").vectorValue;
    EXPECT_FLOAT_EQ(color.z, 0.3f) << "four numbers set the first three";
    EXPECT_FLOAT_EQ(root->Inputs().at("specular").floatValue, 0.5f) << "two numbers set the first";
    // Both 0.5 and mix.outColor contain a dot; whether a node has the name before the dot decides
    // between number and link.
    EXPECT_FLOAT_EQ(root->Inputs().at("base").floatValue, 0.5f) << "no node named 0: a number";
    // The two nodes link to each other; each is made once.
    ASSERT_TRUE(material->Node("mix"));
    EXPECT_EQ(root->InputLinks().at("coat_color").otherNode, "mix");
}

TEST(SceneArchiveNames, UnderscoreToCamelCase) {
    // An underscore is dropped and the next letter becomes uppercase. A run counts as one, as a__b
    // gives aB, and a trailing one just disappears.
    const std::pair<const char *, const char *> cases[] = {
        {"base_color", "baseColor"}, {"a__b", "aB"}, {"trailing_", "trailing"}, {"plain", "plain"}, {"_x", "X"},
        {"", ""}};
    for (auto [in, out] : cases) EXPECT_EQ(orvane::maya::UnderscoreToCamelCase(in), out) << in;
}

// Unlike a damaged archive, which still gives a scene, a file that doesn't exist gives null.
TEST_F(SceneArchive, MissingFileGivesNoScene) {
    EXPECT_EQ(ASSParser(0, 0, 0).ParseScene(files.Path("none.ass"), "x"), nullptr);
}

} // namespace
} // namespace orvane::test
