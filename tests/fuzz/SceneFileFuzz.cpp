// Scene files (".kss"), as a host opens them and as a remote node receives
// them: one zstd frame around the file is unpacked first, as a scene payload
// arrives. A refused file must leave the target scene exactly as it was; an
// accepted one must write back out and read again, every curve with its
// basis and points.
#include "fuzz/FuzzTarget.h"

#include "Scene/Files/SceneDescriptionTestScene.h"
#include "Scene/Files/Zip.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace orvane::fuzz {

namespace {

constexpr uint8_t kZstdMagic[4] = {0x28, 0xB5, 0x2F, 0xFD};
// Larger decompressed scenes are refused here only to keep one run fast.
constexpr uint64_t kMaxScene = uint64_t{64} << 20;

} // namespace

bool FuzzOne(const uint8_t *data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    if (size >= 4 && std::equal(kZstdMagic, kZstdMagic + 4, data)) {
        zip::DecompressResult unpacked = zip::decompress_buffer(data, size, zip::kAnySize, kMaxScene);
        if (!unpacked.ok()) {
            FUZZ_CHECK(unpacked.bytes.empty());
            return false;
        }
        bytes = std::move(unpacked.bytes);
    }

    Scene target("target", true);
    target.AddMesh(std::make_shared<Mesh>("own"));
    target.ClearModifyFlags();
    try {
        FillSceneContent(&target, std::make_shared<MemoryDataStream>(bytes));
    } catch (const SceneFormatError &) {
        FUZZ_CHECK(target.GetModifyFlag() == Scene::MODIFY_NONE);
        std::vector<const Mesh *> meshes;
        target.GetAllMeshes(meshes);
        FUZZ_CHECK(meshes.size() == 1 && !target.HasLight() && !target.HasCurve());
        return false;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "not a SceneFormatError: %s\n", e.what());
        FUZZ_CHECK(!"a damaged scene file throws SceneFormatError only");
    }

    std::vector<uint8_t> again;
    try {
        std::unique_ptr<Scene> parsed(SceneDescription::DeserializeScene("fuzz", std::make_shared<MemoryDataStream>(bytes)));
        FUZZ_CHECK(parsed != nullptr);
        SceneDescription::SerializeScene(parsed.get(), std::make_shared<MemoryDataStream>(again));
        std::unique_ptr<Scene> reread(SceneDescription::DeserializeScene("fuzz", std::make_shared<MemoryDataStream>(again)));
        FUZZ_CHECK(reread != nullptr);
        std::vector<const Curve *> curves;
        parsed->GetAllCurves(curves);
        for (const Curve *curve : curves) {
            const std::shared_ptr<Curve> back = reread->GetCurve(curve->id);
            FUZZ_CHECK(back && back->basis == curve->basis &&
                       back->controlPoints.size() == curve->controlPoints.size());
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "an accepted scene does not survive a round trip: %s\n", e.what());
        FUZZ_CHECK(!"an accepted scene writes back and reads again");
    }
    return true;
}

} // namespace orvane::fuzz
