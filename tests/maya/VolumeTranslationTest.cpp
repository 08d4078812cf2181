// Volume shapes into volume bounds, their VDB files (converted by our
// nanoconv) into grid assets of the right kinds, and one shared volume
// material.

#include "Support/MayaMeshes.h"
#include "Support/MayaPluginFixture.h"

#include "translator/NanoVDBFiles.h"
#include "translator/SceneDelegate.h"

#include "Internal/Support/LogCapture.h"
#include "Scene/ShaderGraph/GraphVolumeMaterial.h"
#include "Scene/VolumeAsset.h"
#include "Scene/VolumeBound.h"

#include "nanoconv/GridConversion.h"

#include <nanovdb/util/IO.h>
#include <nanovdb/util/OpenToNanoVDB.h>
#include <openvdb/openvdb.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace orvane::test {
namespace {

using orvane_maya::SceneDelegate;

// A density grid of two voxels (1 at the origin, 0.25 at (3, 1, 1)) and a
// velocity grid of one, both with voxels of half a unit.
openvdb::GridPtrVec SmokeGrids() {
    // OpenVDB must register its grid types before files are read or written; calling it again does
    // nothing, so every use of this helper may do so.
    openvdb::initialize();
    auto density = openvdb::FloatGrid::create(0.0f);
    density->setName("density");
    // With voxels of 0.5, index (3, 1, 1) lies at (1.5, 0.5, 0.5) in the grid's world space.
    density->setTransform(openvdb::math::Transform::createLinearTransform(0.5));
    density->tree().setValue(openvdb::Coord(0, 0, 0), 1.0f);
    density->tree().setValue(openvdb::Coord(3, 1, 1), 0.25f);
    auto velocity = openvdb::Vec3fGrid::create(openvdb::Vec3f(0.0f));
    // The grid name becomes part of the converted file's name, "Smoke.7.vel.nanovdb", and the last
    // part of the asset's name, "<base>/vel".
    velocity->setName("vel");
    velocity->setTransform(openvdb::math::Transform::createLinearTransform(0.5));
    velocity->tree().setValue(openvdb::Coord(2, 0, 0), openvdb::Vec3f(0.0f, 1.5f, 0.0f));
    // The order matters: the conversion test pairs these by index with its table of expected
    // kinds.
    return {density, velocity};
}

size_t Count(const std::string &text, const std::string &what) {
    size_t n = 0;
    // The search resumes one character after each hit, so overlapping matches count too: "aa"
    // occurs twice in "aaa".
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The scene answers an unknown name with its default volume material.
bool HasSharedMaterial(const Scene &scene) {
    const GraphVolumeMaterial *material = scene.GetVolumeMaterial("generalVolMat");
    return material && material->Name() == "generalVolMat";
}

class VolumeTranslation : public MayaPluginTest {
protected:
    // A volume shape under its own transform (placed at `at`), naming `file`.
    MObject AddVolume(const std::string &name, const std::string &file, const MMatrix &at = MMatrix(),
                      const MObject &parent = MObject()) {
        MObject transform = fakemaya::CreateNode("transform", name, parent);
        fakemaya::SetMatrix(transform, at);
        // The shape's name follows from the transform's, which gives the scene id
        // "/smokeA/smokeAShape" for "smokeA" without a parent.
        MObject shape = fakemaya::CreateNode("aiVolume", name + "Shape", transform);
        fakemaya::SetString(shape, "filename", file);
        // The shape is returned, not the transform that carries the matrix; a caller that needs
        // the transform goes through the shape's path.
        return shape;
    }
    std::vector<const VolumeAsset *> Assets() const {
        std::vector<const VolumeAsset *> out;
        scene.GetAllVolumeAssets(out);
        return out;
    }
    Scene scene{"target", true};
};

TEST_F(VolumeTranslation, ConvertedGridsBecomeAssetsOfTheirKindsOncePerFile) {
    // A folder whose name a command line would break at, and a file name
    // whose case the pass must keep.
    const std::filesystem::path folder = files.path / "it's a \"smoke\" dir";
    // Writing a VDB file does not create its folder, so the folder has to exist first.
    std::filesystem::create_directory(folder);
    openvdb::io::File((folder / "Smoke.7.vdb").string()).write(SmokeGrids());
    // The four "#" stand for the frame without zero padding: frame 7 names "Smoke.7.vdb", not
    // "Smoke.0007.vdb".
    const std::string pattern = (folder / "Smoke.####.vdb").string();
    const MObject a = AddVolume("smokeA", pattern, Translation(1, 2, 3));
    const MObject b = AddVolume("smokeB", pattern);
    // Both shapes get the same frame and so resolve to the same file, which is what makes the
    // sharing of assets testable.
    fakemaya::SetInt(a, "frame", 7);
    fakemaya::SetInt(b, "frame", 7);

    // The "add vdb:" lines counted below are looked for at info level, so the level is set before
    // the passes run.
    LogLevelScope level(spdlog::level::info);
    LogCapture log;
    SceneDelegate delegate(&scene, false);
    delegate.ParseVolumes();
    // GoogleTest evaluates the streamed message only when the check fails, so front() is not
    // called on an empty list.
    EXPECT_TRUE(fakemaya::WarningLines().empty()) << fakemaya::WarningLines().front();
    EXPECT_TRUE(std::filesystem::exists(folder / "Smoke.7.density.nanovdb"));
    EXPECT_TRUE(std::filesystem::exists(folder / "Smoke.7.vel.nanovdb"));

    // The file's path without ".vdb" links a bound to its grids: the bound stores this base, and
    // each asset is named base + "/" + grid name.
    const std::string base = (folder / "Smoke.7").string();
    for (const char *id : {"/smokeA/smokeAShape", "/smokeB/smokeBShape"}) {
        auto bound = scene.GetVolumeBound(id);
        ASSERT_TRUE(bound) << id;
        EXPECT_EQ(bound->asset, base);
        EXPECT_EQ(bound->materialId, "generalVolMat");
        // An ASSERT, because the lookup with [] below would insert a default transform for a
        // missing key and hide the real cause.
        ASSERT_EQ(bound->motionTransforms.count(0.0f), 1u);
    }
    EXPECT_FLOAT_EQ(scene.GetVolumeBound("/smokeA/smokeAShape")->motionTransforms[0.0f].translation.y, 2.0f);

    // One set of assets for the two shapes, each the grid as NanoVDB
    // converts it in memory.
    const openvdb::GridPtrVec grids = SmokeGrids();
    // Loading once per shape instead of once per file would give two grids for each of two shapes,
    // four in all.
    ASSERT_EQ(Assets().size(), 2u);
    const std::pair<const char *, int32_t> expected[] = {{"density", VolumeAsset::NANOVDB_FLOAT},
                                                         {"vel", VolumeAsset::NANOVDB_VEC3F}};
    for (size_t i = 0; i < 2; ++i) {
        const VolumeAsset *asset = scene.GetVolumeAsset(base + "/" + expected[i].first);
        ASSERT_TRUE(asset) << expected[i].first;
        EXPECT_EQ(asset->kind, expected[i].second);
        const auto handle = vdb::ConvertToNanoVDB(*grids[i]);
        // The sizes must agree before memcmp, which reads handle.size() bytes from both sides.
        ASSERT_EQ(asset->data.size(), handle.size());
        EXPECT_EQ(std::memcmp(asset->data.data(), handle.data(), handle.size()), 0);
        // NanoVDB keeps the world box in doubles while the asset has floats, hence the casts
        // before comparing.
        const auto &box = handle.gridMetaData()->worldBBox();
        EXPECT_FLOAT_EQ(asset->boundsMin.x, float(box.min()[0]));
        EXPECT_FLOAT_EQ(asset->boundsMax.x, float(box.max()[0]));
        EXPECT_FLOAT_EQ(asset->boundsMax.z, float(box.max()[2]));
    }
    {
        // The bytes are a grid the renderer's reader can walk.
        const VolumeAsset *density = scene.GetVolumeAsset(base + "/density");
        // A grid handle takes over its buffer, so it gets a copy and the asset keeps its own
        // bytes.
        auto buffer = nanovdb::HostBuffer::create(density->data.size());
        std::memcpy(buffer.data(), density->data.data(), density->data.size());
        nanovdb::GridHandle<nanovdb::HostBuffer> handle(std::move(buffer));
        // grid<float>() returns null when the stored grid has another value type, so this checks
        // the type before the tree is read.
        ASSERT_TRUE(handle.grid<float>());
        EXPECT_FLOAT_EQ(handle.grid<float>()->tree().getValue(nanovdb::Coord(3, 1, 1)), 0.25f);
    }
    // Two lines in all, and one of them for density: this rules out density being loaded twice and
    // "vel" not at all.
    EXPECT_EQ(Count(log.Text(), "add vdb:"), 2u);
    EXPECT_EQ(Count(log.Text(), "add vdb:" + base + "/density"), 1u);

    ASSERT_TRUE(HasSharedMaterial(scene));
    const GraphVolumeMaterial *material = scene.GetVolumeMaterial("generalVolMat");
    ASSERT_TRUE(material->RootNode());
    EXPECT_EQ(material->RootName(), "r");
    // The input names must match letter for letter; at() throws for a name the node does not have.
    for (const char *scale : {"density_scale", "temprature_scale"})
        EXPECT_FLOAT_EQ(material->RootNode()->Inputs().at(scale).floatValue, 1.0f) << scale;

    // A second pass loads nothing again, even when a grid file has gone bad
    // meanwhile, but replaces the bounds and the material.
    std::ofstream(folder / "Smoke.7.density.nanovdb", std::ios::trunc) << "damaged";
    // The addresses from the first pass are kept to tell reuse from replacement: the asset must
    // keep its address, while the bound and the material must get new ones.
    const VolumeAsset *before = scene.GetVolumeAsset(base + "/density");
    const auto boundBefore = scene.GetVolumeBound("/smokeB/smokeBShape");
    // Emptied so that the first pass's "add vdb:" lines cannot be mistaken for a reload.
    log.Clear();
    delegate.ParseVolumes();
    EXPECT_EQ(log.Text().find("add vdb:"), std::string::npos);
    // Reading the damaged file would have given a warning, so an empty list also shows that the
    // file was not opened again.
    EXPECT_TRUE(fakemaya::WarningLines().empty());
    EXPECT_EQ(scene.GetVolumeAsset(base + "/density"), before);
    EXPECT_EQ(Assets().size(), 2u);
    EXPECT_NE(scene.GetVolumeBound("/smokeB/smokeBShape"), boundBefore);
    EXPECT_NE(scene.GetVolumeMaterial("generalVolMat"), material);
}

TEST_F(VolumeTranslation, UnreadableOrForeignGridFilesAddNoAsset) {
    // Grid files already lie beside the VDB file, so the converter is not
    // started; neither file gives an asset, and each is named in a warning.
    files.Write("smoke.density.nanovdb", "not a grid");
    // This test does not use SmokeGrids, so it registers the grid types itself.
    openvdb::initialize();
    // Unlike the text file above, this is a well-formed NanoVDB file; it is turned down for its
    // integer values, so the two files cover two different reasons.
    auto mask = openvdb::Int32Grid::create(0);
    mask->tree().setValue(openvdb::Coord(0, 0, 0), 4);
    nanovdb::io::writeGrid(files.Path("smoke.ids.nanovdb"), nanovdb::openToNanoVDB(*mask));
    // Counted after both grid files are in place, so a further file could only come from the pass.
    const size_t before = files.FileCount();
    // "smoke.vdb" itself is never written. Starting the converter on it would fail and add a
    // warning of its own, which the count of two below would show.
    AddVolume("smoke", files.Path("smoke.vdb"));
    SceneDelegate delegate(&scene, false);
    delegate.ParseVolumes();
    EXPECT_TRUE(Assets().empty());
    EXPECT_EQ(files.FileCount(), before) << "the converter wrote nothing";
    // The bound does not depend on the grids: it is added, with its base path, even though no
    // asset loads.
    auto bound = scene.GetVolumeBound("/smoke/smokeShape");
    ASSERT_TRUE(bound);
    EXPECT_EQ(bound->asset, files.Path("smoke"));
    const auto &warnings = fakemaya::WarningLines();
    ASSERT_EQ(warnings.size(), 2u);
    // Joined so that the test does not depend on the order in which the two files are met.
    const std::string all = warnings[0] + "\n" + warnings[1];
    EXPECT_NE(all.find("smoke.density.nanovdb"), std::string::npos);
    EXPECT_NE(all.find("smoke.ids.nanovdb"), std::string::npos);
}

TEST_F(VolumeTranslation, TheConverterWritesOnlyGridsItCanNameSafely) {
    // An integer grid is not one the renderer reads, and a grid name that
    // leads out of the folder is never made a path.
    const std::filesystem::path folder = files.path / "sim";
    std::filesystem::create_directory(folder);
    // The two ordinary grids show that the converter goes on with the rest when it leaves a grid
    // out.
    openvdb::GridPtrVec grids = SmokeGrids();
    auto ids = openvdb::Int32Grid::create(0);
    ids->setName("ids");
    ids->tree().setValue(openvdb::Coord(0, 0, 0), 4);
    auto escaping = openvdb::FloatGrid::create(0.0f);
    // Used as part of a path, this name would lead to the parent of `folder`, which is why the
    // search below starts at files.path and not at `folder`.
    escaping->setName("../escape");
    escaping->tree().setValue(openvdb::Coord(0, 0, 0), 1.0f);
    grids.push_back(ids);
    grids.push_back(escaping);
    const std::string vdb = (folder / "smoke.vdb").string();
    openvdb::io::File(vdb).write(grids);
    // GoogleTest redirects the stderr file descriptor itself, so the output of a child process is
    // caught as well.
    testing::internal::CaptureStderr();
    // Leaving out a grid is not a failure: the exit code stays 0 and only the messages tell of it.
    EXPECT_EQ(orvane_maya::executeNanoConv(vdb), 0);
    const std::string messages = testing::internal::GetCapturedStderr();
    std::vector<std::string> written;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(files.path))
        if (entry.path().extension() == ".nanovdb") written.push_back(entry.path().filename().string());
    // Directory iteration has no fixed order, so the names are sorted before the comparison with
    // the exact list.
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, (std::vector<std::string>{"smoke.density.nanovdb", "smoke.vel.nanovdb"}));
    EXPECT_NE(messages.find("'ids'"), std::string::npos) << messages;
    EXPECT_NE(messages.find("'../escape'"), std::string::npos) << messages;

    // A file it cannot read: a non-zero exit and nothing written.
    testing::internal::CaptureStderr();
    EXPECT_NE(orvane_maya::executeNanoConv((folder / "gone.vdb").string()), 0);
    // The text is not needed, but the capture has to end: GoogleTest allows only one stderr
    // capture at a time.
    testing::internal::GetCapturedStderr();
}

TEST_F(VolumeTranslation, AFolderNamedLikeAVdbFileKeepsBoundAndAssetsTogether) {
    // The folder's name contains ".vdb" too. Cutting the path at the first ".vdb" would give
    // ".../cache" as the base instead of ".../cache.vdb/smoke".
    const std::filesystem::path folder = files.path / "cache.vdb";
    std::filesystem::create_directory(folder);
    openvdb::io::File((folder / "smoke.vdb").string()).write(SmokeGrids());
    AddVolume("smoke", (folder / "smoke.vdb").string());
    SceneDelegate delegate(&scene, false);
    delegate.ParseVolumes();
    auto bound = scene.GetVolumeBound("/smoke/smokeShape");
    ASSERT_TRUE(bound);
    EXPECT_EQ(bound->asset, (folder / "smoke").string());
    // The name is built from the bound's own base, not from `folder`, so the check fails if bound
    // and asset cut the path differently.
    const VolumeAsset *density = scene.GetVolumeAsset(bound->asset + "/density");
    ASSERT_TRUE(density) << "the renderer finds the bound's grid";
    EXPECT_EQ(density->kind, VolumeAsset::NANOVDB_FLOAT);
}

TEST_F(VolumeTranslation, AGridFileNotNamedAfterItsVdbFileIsSkippedWithAWarning) {
    // "smoke.vdb.old": the base is "smoke", the stem "smoke.vdb"; the listed
    // "smoke.density.nanovdb" cannot be named after the file.
    files.Write("smoke.density.nanovdb", "x");
    AddVolume("smoke", files.Path("smoke.vdb.old"));
    // A second shape placed after the failing one; its file is no VDB file, so it adds no warning
    // and the count below stays at one.
    AddVolume("later", files.Path("later.abc"));
    SceneDelegate delegate(&scene, false);
    delegate.ParseVolumes();
    EXPECT_TRUE(Assets().empty());
    EXPECT_TRUE(scene.GetVolumeBound("/later/laterShape")) << "the pass goes on";
    const auto &warnings = fakemaya::WarningLines();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("smoke.density.nanovdb"), std::string::npos);
    EXPECT_NE(warnings[0].find("does not match the reference VDB base name"), std::string::npos);
}

TEST_F(VolumeTranslation, ShapesWithoutGridsStillGetABound) {
    // `base` is compared only when a bound is expected; `warned` asks for exactly one new warning
    // that names the file.
    struct Case {
        const char *what;
        std::string file; // "" for no "filename" attribute
        bool visible;
        bool bound;
        std::string base;
        bool warned; // the converter failed
    };
    // The hidden shape names a VDB file that does not exist and still expects no warning:
    // visibility is decided before any conversion is tried.
    const Case cases[] = {
        {"a hidden shape", files.Path("smoke.vdb"), false, false, "", false},
        {"an Alembic file", files.Path("smoke.abc"), true, true, "", false},
        {"no file name", "", true, true, "", false},
        {"a VDB file that is not there", files.Path("gone.vdb"), true, true, files.Path("gone"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Warnings pile up over the loop, so each case looks at the difference to the count before
        // it.
        const size_t warnedBefore = fakemaya::WarningLines().size();
        MObject transform = fakemaya::CreateNode("transform", "v");
        MObject shape = fakemaya::CreateNode("aiVolume", "vShape", transform);
        if (!c.file.empty()) fakemaya::SetString(shape, "filename", c.file);
        fakemaya::SetVisible(shape, c.visible);
        // A new scene for each case, so that a bound or material left by an earlier case cannot
        // satisfy a later one.
        Scene fresh("fresh", true);
        SceneDelegate delegate(&fresh, false);
        testing::internal::CaptureStderr();
        delegate.ParseVolumes();
        testing::internal::GetCapturedStderr();
        auto bound = fresh.GetVolumeBound("/v/vShape");
        EXPECT_EQ(bool(bound), c.bound);
        EXPECT_EQ(HasSharedMaterial(fresh), c.bound) << "a material only with a bound";
        if (bound) {
            EXPECT_EQ(bound->asset, c.base);
        }
        const auto &warnings = fakemaya::WarningLines();
        EXPECT_EQ(warnings.size() - warnedBefore, c.warned ? 1u : 0u);
        // The count was only EXPECTed above, so this guard keeps back() from naming an old warning
        // or reading an empty list.
        if (c.warned && warnings.size() > warnedBefore) {
            EXPECT_NE(warnings.back().find(c.file), std::string::npos);
        }
        std::vector<const VolumeAsset *> assets;
        fresh.GetAllVolumeAssets(assets);
        EXPECT_TRUE(assets.empty());
        // The nodes are removed, child before parent, so that the next case can use the path
        // "/v/vShape" again and its pass meets one volume only.
        fakemaya::RemoveNode(shape);
        fakemaya::RemoveNode(transform);
    }
}

TEST_F(VolumeTranslation, TheSelectionPassTakesShapesBelowASelectedAncestor) {
    MObject group = fakemaya::CreateNode("transform", "group");
    MObject shape = AddVolume("smoke", files.Path("smoke.abc"), MMatrix(), group);
    // AddVolume returns the shape, so its transform is found through the path.
    MObject transform = fakemaya::PathOf(shape).transform();
    AddVolume("other", files.Path("other.abc"));
    // Selecting the shape itself gives nothing; one of its ancestors has to be selected, be it the
    // direct parent or the group above. An empty selection takes no shape, rather than every
    // shape.
    const std::pair<std::vector<MObject>, bool> cases[] = {
        {{}, false}, {{shape}, false}, {{transform}, true}, {{group}, true}};
    for (const auto &[selected, expected] : cases) {
        fakemaya::SetActiveSelection(selected);
        // Each selection fills its own scene, so the expected absences are not spoiled by an
        // earlier case.
        Scene fresh("fresh", true);
        SceneDelegate delegate(&fresh, false);
        delegate.ParseVolumesForSelected();
        EXPECT_EQ(bool(fresh.GetVolumeBound("/group/smoke/smokeShape")), expected) << selected.size();
        EXPECT_FALSE(fresh.GetVolumeBound("/other/otherShape"));
        // The shared material appears only along with a bound, in this pass as in the full one.
        EXPECT_EQ(HasSharedMaterial(fresh), expected);
    }
}

} // namespace
} // namespace orvane::test
