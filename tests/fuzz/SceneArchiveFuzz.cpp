// Scene-archive (".ass") files as the Maya plug-in imports them: any file
// is read into a scene without a crash, and every mesh the reader keeps
// holds together: its corner counts cover its index list, every index names
// a vertex, and every primvar holds as many values as it says (face-varying
// indices name one of them). Accepted: at least one mesh was read.
#include "fuzz/FuzzTarget.h"

#include "translator/ASSParser.h"

#include "Scene/Mesh.h"
#include "Scene/Scene.h"

#include <memory>
#include <numeric>
#include <vector>

namespace orvane::fuzz {

bool FuzzOne(const uint8_t *data, size_t size) {
    const std::string path = WriteInputFile("archive.ass", data, size);
    std::unique_ptr<Scene> scene(maya::ASSParser(1.0f, 2.0f, 3.0f).ParseScene(path, "fuzz"));
    FUZZ_CHECK(scene != nullptr);

    std::vector<const Mesh *> meshes;
    scene->GetAllMeshes(meshes);
    for (const Mesh *mesh : meshes) {
        const uint64_t corners = std::accumulate(mesh->faceVertexCounts.begin(), mesh->faceVertexCounts.end(), uint64_t{0});
        FUZZ_CHECK(corners == mesh->faceVertexIndices.size());
        for (uint32_t index : mesh->faceVertexIndices) FUZZ_CHECK(index < mesh->vertices.size());
        for (const auto &[name, primvar] : mesh->primvars) {
            FUZZ_CHECK(primvar.data.size() == size_t{primvar.numElements} * primvar.ElementSize());
            for (uint32_t index : primvar.indices) FUZZ_CHECK(index < primvar.numElements);
            if (primvar.varyingType == PrimvarVaryingType::FaceVarying)
                FUZZ_CHECK(primvar.indices.empty() ? primvar.numElements == corners : primvar.indices.size() == corners);
        }
    }
    return !meshes.empty();
}

} // namespace orvane::fuzz
