// The volume prim and its field loading, as the core scene, the ray
// tracer's distortion volume and the diagnostics show them: grids from VDB
// files (OpenVDB writes them here) and from Houdini SOP volumes (a fake
// USD_SopVol installed into a temporary Houdini folder).

#include "Support/HydraSession.h"

#include "HdKsOpenvdbHelper.h"
#include "HdKsVolume.h"

#include "Integrator/DataHub.h"
#include "Scene/Light.h"
#include "Scene/Scene.h"
#include "Scene/VolumeAsset.h"
#include "Scene/VolumeBound.h"
#include "sdf/SdfAssetPath.h"

#include <nanovdb/NanoVDB.h>
#include <nanovdb/util/HostBuffer.h>
#include <openvdb/openvdb.h>

#include <gtest/gtest.h>

#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <optional>

namespace orvane::test {
namespace {

namespace fs = std::filesystem;

// A Houdini folder holding the fake USD_SopVol, named by "HFS" for the whole
// program, so the delegate's one loader (made on the first "op:" field)
// always finds it, whichever test comes first.
class HoudiniFolder : public ::testing::Environment {
public:
    // Builds the layout the delegate's loader expects below "HFS": houdini/dso/USD_SopVol.so. The
    // last test here builds the same layout by hand for its own folder. As a global environment
    // this runs before the first test of the program.
    void SetUp() override {
        folder = std::make_unique<TempFolder>();
        const fs::path dso = folder->path / "houdini" / "dso";
        fs::create_directories(dso);
        fs::copy_file(ORVANE_FAKE_SOPVOL, dso / "USD_SopVol.so");
        // The final 1 overwrites an "HFS" inherited from the shell, so an installed Houdini can't
        // stand in for the fake.
        setenv("HFS", folder->path.c_str(), 1);
    }
    void TearDown() override { folder.reset(); }
    static fs::path Path() { return folder->path; }

private:
    static std::unique_ptr<TempFolder> folder;
};
std::unique_ptr<TempFolder> HoudiniFolder::folder;
// GoogleTest takes ownership of the environment and deletes it. The pointer exists only so that
// registration runs during static initialisation, before main starts the tests.
[[maybe_unused]] const auto *const houdini = ::testing::AddGlobalTestEnvironment(new HoudiniFolder);

// Sets "HFS" for a scope and restores it after.
class ScopedHfs {
public:
    // The old value is copied into a string before the body runs, because setenv and unsetenv may
    // invalidate what getenv returned. A null value means "HFS" is unset for the scope.
    explicit ScopedHfs(const char *value) : previous(std::getenv("HFS") ? std::getenv("HFS") : "") {
        if (value) setenv("HFS", value, 1);
        else unsetenv("HFS");
    }
    // Runs also when an ASSERT leaves the scope early, so later tests find the fake Houdini folder
    // again.
    ~ScopedHfs() { setenv("HFS", previous.c_str(), 1); }

private:
    std::string previous;
};

// A grid with exactly one active voxel. Its active bounds are that voxel alone, which lets the
// tests work out bounds by hand, and every other voxel reads as the background, 0.
openvdb::FloatGrid::Ptr FloatGrid(const std::string &name, const openvdb::Coord &voxel, float value,
                                  double voxelSize = 1.0) {
    openvdb::FloatGrid::Ptr grid = openvdb::FloatGrid::create(0.0f);
    grid->setName(name);
    grid->setTransform(openvdb::math::Transform::createLinearTransform(voxelSize));
    grid->tree().setValue(voxel, value);
    return grid;
}

// The value of the asset's NanoVDB grid at a voxel (none without data).
template <class Value>
std::optional<Value> ValueAt(const VolumeAsset *asset, const nanovdb::Coord &voxel) {
    // No data gives nullopt rather than 0, so a test can tell an empty asset from a grid whose
    // voxel was never set.
    if (!asset || asset->data.empty()) return std::nullopt;
    // NanoVDB grids are read from aligned memory.
    nanovdb::HostBuffer buffer = nanovdb::HostBuffer::create(asset->data.size());
    std::memcpy(buffer.data(), asset->data.data(), asset->data.size());
    // The cast checks nothing: Value has to match the grid type in the bytes, float for
    // NANOVDB_FLOAT and nanovdb::Vec3f for NANOVDB_VEC3F.
    const auto *grid = reinterpret_cast<const nanovdb::NanoGrid<Value> *>(buffer.data());
    // An unset voxel gives the grid's background, not nullopt. The value is returned by copy,
    // since the buffer ends with this function.
    return grid->tree().getValue(voxel);
}

class HydraVolume : public ::testing::Test {
protected:
    // Runs before the first fixture, and so before any HydraSession member is made.
    // openvdb::initialize registers the grid types, which file reading and writing depend on.
    static void SetUpTestSuite() {
        environment = new HydraEnvironment();
        openvdb::initialize();
    }
    static void TearDownTestSuite() { delete environment; }
    void SetUp() override {
        // Empties the list of errors left by earlier tests, so the counts below concern this test
        // alone.
        usdtest::TakeRuntimeErrors();
        // The distortion volume is static state of DataHub and outlives a session. It is cleared
        // before and after each test so that none sees another's field.
        DataHub::ClearDistortionVolume();
    }
    void TearDown() override { DataHub::ClearDistortionVolume(); }

    std::string WriteVdb(const std::string &name, openvdb::GridPtrVec grids) {
        const std::string path = (files.path / name).string();
        openvdb::io::File(path).write(grids);
        return path;
    }
    // A field prim at `fieldPath` reading `fieldName` from `file` (no file
    // path attribute when `file` is empty).
    HdVolumeFieldDescriptor Field(const std::string &fieldPath, const std::string &file, const std::string &fieldName) {
        // Only fills the scene delegate; nothing is loaded until the volume syncs. As an argument
        // of Volume() it is evaluated first, so the attributes are in place by then.
        const SdfPath id(fieldPath);
        if (!file.empty()) session.scene->Set(id, UsdVolTokens->filePath, VtValue(SdfAssetPath(file)));
        session.scene->Set(id, UsdVolTokens->fieldName, VtValue(TfToken(fieldName)));
        return HdVolumeFieldDescriptor{TfToken(fieldName), UsdVolTokens->openvdbAsset, id};
    }
    // Fields are set before the prim is inserted, since SyncAll performs its first sync at once.
    // For the same reason callers set transform, material and primvars beforehand. The render
    // index owns the returned prim: the pointer dies with RemoveRprim.
    HdKsVolume *Volume(const std::string &path, HdVolumeFieldDescriptorVector fields) {
        const SdfPath id(path);
        session.scene->SetVolumeFields(id, std::move(fields));
        session.index->InsertRprim(HdPrimTypeTokens->volume, session.scene.get(), id);
        session.index->SyncAll();
        return static_cast<HdKsVolume *>(session.index->GetRprim(id));
    }
    Scene &CoreScene() { return *session.Core().GetScene(); }
    // What the render thread needs to run: a quad, a camera and a film;
    // one sample per run.
    void Renderable() {
        session.delegate->SetRenderSetting(TfToken("sampleCount"), VtValue(1));
        session.AddQuad("/World/wall", {GfVec3f(-1, -1, -2), GfVec3f(1, -1, -2), GfVec3f(1, 1, -2), GfVec3f(-1, 1, -2)});
        session.AddCamera("/World/camera", GfVec3f(0, 0, 0), 50.0f, 36.0f);
        session.SetViewport(16, 16);
    }

    static HydraEnvironment *environment;
    // Declared before the session and therefore destroyed after it, so the files outlast whatever
    // the session still holds.
    TempFolder files;
    HydraSession session;
};
HydraEnvironment *HydraVolume::environment = nullptr;

TEST_F(HydraVolume, FieldsLoadTheGridTheirPathAndNameSelect) {
    // Two grids both named "density" tell apart by their voxels.
    const std::string two = WriteVdb("two.vdb", {FloatGrid("density", {0, 0, 0}, 1.0f), FloatGrid("density", {5, 5, 5}, 2.0f)});
    // With a single match the index in /volume_1/ has nothing to choose between: index 1 would lie
    // past the end, yet the grid must still be found by its name.
    const std::string one = WriteVdb("one.vdb", {FloatGrid("density", {1, 1, 1}, 3.0f)});
    const std::string longer = WriteVdb("longer.vdb", {FloatGrid("density_hi", {1, 1, 1}, 4.0f)});
    // Each voxel is set only in the grid the case expects. Reading density[0] at (5, 5, 5), for
    // instance, would give the background 0 instead of 2.
    const struct {
        const char *what;
        std::string file;
        std::string fieldPath;
        nanovdb::Coord voxel;
        std::optional<float> value; // none: the asset holds no data
        bool reported;
    } cases[] = {
        {"the segment /volume_1/ picks density[1]", two, "/v0/volume_1/density", {5, 5, 5}, 2.0f, false},
        {"no segment picks density[0]", two, "/v1/density", {0, 0, 0}, 1.0f, false},
        {"one match is read by its name", one, "/v2/volume_1/density", {1, 1, 1}, 3.0f, false},
        {"a longer name matches but is not the grid", longer, "/v3/density", {1, 1, 1}, std::nullopt, true},
        {"a missing file", (files.path / "missing.vdb").string(), "/v4/density", {0, 0, 0}, std::nullopt, true},
        {"no file path", "", "/v5/density", {0, 0, 0}, std::nullopt, false},
    };
    int n = 0;
    for (const auto &c : cases) {
        const std::string volume = "/vol" + std::to_string(n++);
        // The first case becomes /vol0/v0/volume_1/density. The number in front keeps the volumes
        // and their assets apart, as all cases share one scene.
        const std::string fieldPath = volume + c.fieldPath;
        ::testing::internal::CaptureStdout();
        // Loading happens inside this call's sync, so the output capture has to enclose it.
        Volume(volume, {Field(fieldPath, c.file, "density")});
        const std::string out = ::testing::internal::GetCapturedStdout();
        const VolumeAsset *asset = CoreScene().GetVolumeAsset(fieldPath);
        ASSERT_NE(asset, nullptr) << c.what << ": the asset is handed to the scene, data or not";
        EXPECT_EQ(asset->kind, VolumeAsset::NANOVDB_FLOAT) << c.what;
        // Compares optionals: an expected nullopt equals only an asset without data, never a grid
        // that reads 0.
        EXPECT_EQ(ValueAt<float>(asset, c.voxel), c.value) << c.what;
        // Taking the errors also empties the list for the next case.
        EXPECT_EQ(usdtest::TakeRuntimeErrors().size(), c.reported ? 1u : 0u) << c.what;
        // The line is printed for failed loads too, the missing file included; only a field
        // without a path stays silent.
        if (!c.file.empty()) EXPECT_NE(out.find("load grid from file " + c.file + "\n"), std::string::npos) << c.what;
        else EXPECT_EQ(out, "") << c.what;
    }
}

TEST_F(HydraVolume, TheBoundTakesPlacementExtentMaterialAndVisibility) {
    // Active voxels from (0, 0, 0) to (3, 1, 1), voxel size 0.5: grown by a
    // voxel on every side the box spans 6 x 4 x 4 index corners, 5 x 3 x 3
    // voxel steps of 0.5.
    openvdb::FloatGrid::Ptr grid = FloatGrid("density", {0, 0, 0}, 1.0f, 0.5);
    grid->tree().setValue(openvdb::Coord(3, 1, 1), 1.0f);
    const std::string file = WriteVdb("box.vdb", {grid});
    const SdfPath id("/World/smoke");
    GfMatrix4d m(1.0);
    m.SetTranslate(1.0, 2.0, 3.0);
    session.scene->SetTransform(id, m);
    session.scene->SetMaterialId(id, SdfPath("/World/materials/smoke"));
    HdKsVolume *prim = Volume(id.GetString(), {Field("/World/smoke/density", file, "density")});

    const std::shared_ptr<VolumeBound> bound = CoreScene().GetVolumeBound("/World/smoke");
    ASSERT_TRUE(bound);
    // The scene and the prim share one object, so the visibility checks below can go on using this
    // pointer after later syncs.
    EXPECT_EQ(bound, prim->CoreBound());
    EXPECT_NE(CoreScene().GetVolumeAsset(bound->asset + "/density"), nullptr) << "where the core looks for density";
    // In x the active voxels 0 to 3 grow to -1 to 4, which is 5 steps of 0.5, or 2.5. In y and z,
    // 0 to 1 grows to -1 to 2: 3 steps, or 1.5.
    EXPECT_FLOAT_EQ(bound->boundScale.x, 2.5f);
    EXPECT_FLOAT_EQ(bound->boundScale.y, 1.5f);
    EXPECT_FLOAT_EQ(bound->boundScale.z, 1.5f);
    // Asserted before the lookups below, because operator[] would insert a missing key and hide
    // its absence.
    ASSERT_EQ(bound->motionTransforms.count(0.0f), 1u);
    EXPECT_EQ(bound->motionTransforms.size(), 1u);
    // The translation sits in the last row, as in GfMatrix4d.
    EXPECT_EQ(bound->motionTransforms[0.0f].matrix[3][0], 1.0f);
    EXPECT_EQ(bound->motionTransforms[0.0f].matrix[3][2], 3.0f);
    EXPECT_EQ(bound->materialId, "/World/materials/smoke");
    EXPECT_EQ(uint32_t(bound->GetVisibilityMask()), 0xFFu);

    session.scene->SetVisible(id, false);
    session.index->MarkRprimDirty(id, HdChangeTracker::DirtyVisibility);
    session.index->SyncAll();
    EXPECT_EQ(uint32_t(bound->GetVisibilityMask()), 0x00u) << "hidden";

    // Visibility marked only for a time-varying prim is left alone, bits
    // included (the fake index clears them after any Sync, so ask directly).
    session.scene->SetVisible(id, true);
    HdDirtyBits bits = HdChangeTracker::DirtyVisibility | HdChangeTracker::Varying;
    prim->Sync(session.scene.get(), nullptr, &bits, TfToken());
    EXPECT_EQ(uint32_t(bound->GetVisibilityMask()), 0x00u);
    // 0x402 is DirtyVisibility (0x400) with Varying (0x2): Sync consumed neither.
    EXPECT_EQ(bits, 0x402u);
    bits = HdChangeTracker::DirtyVisibility;
    prim->Sync(session.scene.get(), nullptr, &bits, TfToken());
    EXPECT_EQ(uint32_t(bound->GetVisibilityMask()), 0xFFu) << "shown again";
    EXPECT_EQ(bits, 0u);
}

TEST_F(HydraVolume, AVectorFieldBecomesTheDistortionVolume) {
    openvdb::Vec3fGrid::Ptr velocity = openvdb::Vec3fGrid::create(openvdb::Vec3f(0.0f));
    velocity->setName("vel");
    velocity->tree().setValue(openvdb::Coord(2, 0, 0), openvdb::Vec3f(0.0f, 1.5f, 0.0f));
    const std::string file = WriteVdb("vel.vdb", {FloatGrid("density", {0, 0, 0}, 1.0f), velocity});

    // One volume feeds two places: its float grid goes to the scene, its vector grid to DataHub,
    // paired with the volume's bound.
    HdKsVolume *first = Volume("/first", {Field("/first/density", file, "density"), Field("/first/vel", file, "vel")});
    EXPECT_NE(CoreScene().GetVolumeAsset("/first/density"), nullptr);
    EXPECT_EQ(CoreScene().GetVolumeAsset("/first/vel"), nullptr) << "never a volume asset of the scene";
    DataHub::DistortionVolume field = DataHub::GetDistortionVolume();
    ASSERT_TRUE(field.Present());
    EXPECT_EQ(field.bound, first->CoreBound());
    EXPECT_EQ(field.asset->name, "/first/vel");
    EXPECT_EQ(field.asset->kind, VolumeAsset::NANOVDB_VEC3F);
    const auto value = ValueAt<nanovdb::Vec3f>(field.asset.get(), {2, 0, 0});
    ASSERT_TRUE(value);
    EXPECT_EQ((*value)[1], 1.5f);

    HdKsVolume *second = Volume("/second", {Field("/second/vel", file, "vel")});
    // The earlier result is a copy, so the field has to be fetched again to see the replacement.
    field = DataHub::GetDistortionVolume();
    EXPECT_EQ(field.bound, second->CoreBound()) << "the last one synchronised";
    EXPECT_EQ(field.asset->name, "/second/vel");
}

TEST_F(HydraVolume, AVolumeLightComesAndGoesWithItsPrim) {
    Renderable();
    const SdfPath id("/World/fire");
    const std::string lightName = "volumeLight_/World/fire";
    session.scene->Set(id, TfToken("orv:geometryLight"), VtValue(true));
    session.scene->Set(id, TfToken("orv:lightIntensity"), VtValue(3.5f));
    // No fields are given: the light depends on the primvars, not on a loaded grid.
    HdKsVolume *prim = Volume(id.GetString(), {});
    const std::shared_ptr<Light> light = CoreScene().GetLight(lightName);
    ASSERT_TRUE(light) << "added at once";
    EXPECT_EQ(light->type, Light::VOLUME);
    EXPECT_EQ(light->sourceId, "/World/fire");
    EXPECT_EQ(light->intensity, 3.5f);
    // Only the light's bit, 0x20, is set. Turning on visibleGeometryLight further down adds bit
    // 0x01, giving 0x21.
    EXPECT_EQ(uint32_t(prim->CoreBound()->GetVisibilityMask()), 0x20u);

    HdKsRenderState *state = HdKsRenderState::Get();
    // A reference, so the checks after each sync see the current queue without asking again.
    const auto &removals = state->PendingFor(&CoreScene()).removals;
    // Cleared so that a DirtyLights bit found below must come from the next sync.
    state->dirtyFlags = 0;
    session.scene->Set(id, TfToken("orv:geometryLight"), VtValue(false));
    session.index->MarkRprimDirty(id, HdChangeTracker::DirtyPrimvar);
    session.index->SyncAll();
    // Adding a light takes effect at once, but removing one is only queued here; the render thread
    // carries it out on its next run.
    EXPECT_EQ(removals.count(lightName), 1u);
    EXPECT_NE(state->dirtyFlags & HdKsRenderState::DirtyLights, 0u);
    EXPECT_FALSE(prim->VolumeLight());

    session.scene->Set(id, TfToken("orv:geometryLight"), VtValue(true));
    session.scene->Set(id, TfToken("orv:visibleGeometryLight"), VtValue(true));
    session.index->MarkRprimDirty(id, HdChangeTracker::DirtyPrimvar);
    session.index->SyncAll();
    EXPECT_EQ(removals.count(lightName), 0u) << "turning it on again withdraws the removal";
    EXPECT_EQ(uint32_t(prim->CoreBound()->GetVisibilityMask()), 0x21u);

    // Deleted with its light: both go at the next step of the render thread.
    ASSERT_TRUE(session.RunToConvergence());
    EXPECT_TRUE(CoreScene().GetLight(lightName));
    // Leaves prim dangling; from here on the test asks the scene by name only.
    session.index->RemoveRprim(id);
    ASSERT_TRUE(session.RunToConvergence());
    EXPECT_FALSE(CoreScene().GetVolumeBound("/World/fire"));
    EXPECT_FALSE(CoreScene().GetLight(lightName));
}

TEST_F(HydraVolume, APrimMadeAgainBeforeTheRenderThreadRanKeepsItsBound) {
    Renderable();
    const SdfPath id("/World/again");
    HdKsVolume *prim = Volume(id.GetString(), {});
    // Holding a reference keeps the old bound alive, so a new one can't reuse its address and pass
    // the comparison by chance.
    const std::shared_ptr<VolumeBound> bound = prim->CoreBound();
    session.index->RemoveRprim(id);
    prim = Volume(id.GetString(), {});
    EXPECT_EQ(prim->CoreBound(), bound);
    // This run works through the queue. A removal left over from the first prim would now take the
    // second one's bound out of the scene.
    ASSERT_TRUE(session.RunToConvergence());
    EXPECT_EQ(CoreScene().GetVolumeBound("/World/again"), bound);
}

TEST_F(HydraVolume, SopVolumesComeFromHoudini) {
    HdKsVolume *prim = Volume("/sop", {Field("/sop/density", "op:/obj/smoke/OUT.sop.volumes", "density"),
                                       Field("/sop/temperature", "op:/obj/smoke/OUT.sop.volumes", "temperature")});
    ASSERT_NE(prim, nullptr);
    const VolumeAsset *density = CoreScene().GetVolumeAsset("/sop/density");
    ASSERT_NE(density, nullptr);
    EXPECT_EQ(ValueAt<float>(density, {1, 2, 3}), 0.75f);
    // Voxel (1, 2, 3) of size 0.5 on a primitive at (10, 0, 0): the grid was
    // placed before it was taken.
    EXPECT_FLOAT_EQ(density->boundsMin.x, 10.5f);
    // Voxel index 2 times 0.5 is 1.0, with no offset in y; x gives 1 times 0.5 plus 10. Unlike the
    // bound's scale, these bounds aren't grown by a voxel.
    EXPECT_FLOAT_EQ(density->boundsMin.y, 1.0f);
    const VolumeAsset *temperature = CoreScene().GetVolumeAsset("/sop/temperature");
    ASSERT_NE(temperature, nullptr);
    EXPECT_TRUE(temperature->data.empty()) << "no such SOP field: no data";
    EXPECT_TRUE(usdtest::TakeRuntimeErrors().empty());
    // One active voxel grown by one on each side spans 2 steps of 0.5, hence 1.0.
    EXPECT_FLOAT_EQ(prim->CoreBound()->boundScale.x, 1.0f) << "the density grid placed the bound";
}

TEST_F(HydraVolume, TheSopVolumeLoaderWithoutUsableLibrary) {
    {
        // Set before the helper is made, because the helper looks for the library in its
        // constructor.
        ScopedHfs hfs(nullptr);
        HdKsOpenvdbHelper helper;
        EXPECT_FALSE(helper.Bound());
        EXPECT_EQ(helper.GetGrid("op:/obj/smoke/OUT.sop.volumes", "density"), nullptr);
        EXPECT_TRUE(usdtest::TakeRuntimeErrors().empty()) << "no Houdini, no message";
    }
    {
        TempFolder empty;
        ScopedHfs hfs(empty.path.c_str());
        HdKsOpenvdbHelper helper;
        // Taken before any GetGrid call, which shows that the constructor itself posts the
        // failure.
        const std::vector<std::string> errors = usdtest::TakeRuntimeErrors();
        ASSERT_EQ(errors.size(), 1u);
        // rfind with position 0 tests for a prefix; the rest of the message is the dynamic
        // loader's own text and varies.
        EXPECT_EQ(errors[0].rfind("Failed to load USD_SopVol library: ", 0), 0u) << errors[0];
        EXPECT_NE(errors[0].find("USD_SopVol.so"), std::string::npos) << "the loader's reason: " << errors[0];
        EXPECT_EQ(helper.GetGrid("op:/obj/smoke/OUT.sop.volumes", "density"), nullptr);
        EXPECT_EQ(helper.GetGrid("op:/obj/smoke/OUT.sop.volumes", "density"), nullptr);
        EXPECT_TRUE(usdtest::TakeRuntimeErrors().empty()) << "posted once";
    }
    {
        // A library without the function: the delegate's own Hydra layer.
        TempFolder other;
        fs::create_directories(other.path / "houdini" / "dso");
        Dl_info info{};
        // dladdr returns 0 on failure. On success dli_fname names the shared object holding
        // TfPostWarning: a library that loads but lacks the SOP function.
        ASSERT_NE(dladdr(reinterpret_cast<void *>(&TfPostWarning), &info), 0);
        // The canonical path is absolute; a relative link target would be resolved from the dso
        // folder instead.
        fs::create_symlink(fs::canonical(info.dli_fname), other.path / "houdini" / "dso" / "USD_SopVol.so");
        ScopedHfs hfs(other.path.c_str());
        HdKsOpenvdbHelper helper;
        EXPECT_FALSE(helper.Bound());
        // Comparing the whole list also proves that nothing else was posted.
        EXPECT_EQ(usdtest::TakeRuntimeErrors(),
                  std::vector<std::string>{"USD_SopVol missing required symbol: SOPgetVDBVolumePrimitive"});
    }
}

} // namespace
} // namespace orvane::test
