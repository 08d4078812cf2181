// The scene-archive reader on damaged files: every truncation of a small
// archive, in text and in base-85 form, and many random bit flips must be
// read without a crash or a read out of bounds (this test also runs as an
// AddressSanitizer build). What the damaged file yields is not checked.

#include "Support/SceneArchives.h"

#include "translator/ASSParser.h"

#include "Internal/Support/LogCapture.h"
#include "Internal/Support/TempFolder.h"

#include "Scene/Mesh.h"
#include "Scene/Scene.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

namespace orvane::test {
namespace {

void ReadDamaged(const TempFolder &files, const std::string &text) {
    const std::string path = files.Write("damaged.ass", text);
    std::unique_ptr<Scene> scene(orvane::maya::ASSParser(0, 0, 0).ParseScene(path, "d"));
    ASSERT_TRUE(scene);
    // A mesh that was kept has a topology that fits its points.
    if (auto mesh = scene->GetMesh("dpPlane1")) {
        for (uint32_t i : mesh->faceVertexIndices) ASSERT_LT(i, mesh->vertices.size());
        for (const auto &[name, primvar] : mesh->primvars)
            ASSERT_EQ(primvar.data.size(), size_t{primvar.numElements} * primvar.ElementSize()) << name;
    }
}

TEST(SceneArchiveCorruption, EveryTruncation) {
    TempFolder files;
    LogLevelScope quiet(spdlog::level::off);
    for (bool base85 : {false, true}) {
        const std::string text = PlaneArchive(base85);
        for (size_t n = 0; n <= text.size(); ++n) ReadDamaged(files, text.substr(0, n));
    }
}

TEST(SceneArchiveCorruption, RandomBitFlips) {
    TempFolder files;
    LogLevelScope quiet(spdlog::level::off);
    std::mt19937 random(42);
    for (bool base85 : {false, true}) {
        const std::string text = PlaneArchive(base85);
        std::uniform_int_distribution<size_t> at(0, text.size() - 1);
        std::uniform_int_distribution<int> bit(0, 7), flips(1, 4);
        for (int trial = 0; trial < 1500; ++trial) {
            std::string damaged = text;
            for (int f = flips(random); f > 0; --f) damaged[at(random)] ^= static_cast<char>(1 << bit(random));
            ReadDamaged(files, damaged);
        }
    }
}

} // namespace
} // namespace orvane::test
