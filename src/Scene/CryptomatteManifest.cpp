// Cryptomatte manifests: JSON objects that map material names and primitive
// ids to the 32-bit ids (MurmurHash3 x86_32, seed 0, of the name's bytes) that
// the render core writes into cryptomatte images.

#include "Internal/Utility/MurmurHash3.h"
#include "Scene/Curve.h"
#include "Scene/ShaderGraph/Material.h"
#include "Scene/Mesh.h"
#include "Scene/Scene.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <limits>

namespace orvane {

namespace {

std::string CryptomatteId(const std::string &name) {
    // Names past 2 GiB do not occur; the hash takes a signed 32-bit length.
    const int length = static_cast<int>(std::min<size_t>(name.size(), std::numeric_limits<int>::max()));
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", MurmurHash3_x86_32(name.data(), length, 0u));
    return hex;
}

// Compact JSON with every name escaped, so compositing tools can parse a
// manifest whatever the names hold; bytes that are not UTF-8 become U+FFFD
// instead of failing the whole manifest.
std::string Dump(const nlohmann::ordered_json &manifest) {
    return manifest.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace

std::string Scene::GetMaterialManifest() const {
    nlohmann::ordered_json manifest = nlohmann::ordered_json::object();
    for (const auto &[materialName, material] : materials) manifest[materialName] = CryptomatteId(materialName);
    return Dump(manifest);
}

std::string Scene::GetPrimManifest() const {
    nlohmann::ordered_json manifest = nlohmann::ordered_json::object();
    for (const auto &[id, mesh] : meshes) manifest[id] = CryptomatteId(id);
    for (const auto &[id, curve] : curves) manifest[id] = CryptomatteId(id);
    return Dump(manifest);
}

} // namespace orvane
