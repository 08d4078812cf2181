/*
 * Keeps a surface material's name and shares ownership of its displacement graph; attaching
 * another replaces it, and attaching null detaches it.
 */
#include "Scene/ShaderGraph/Material.h"

#include "Scene/ShaderGraph/GraphGeometryMaterial.h"

namespace orvane {

Material::Material(std::string name_) : name{std::move(name_)} {}

Material::~Material() = default;

void Material::AttachGeometryMaterial(std::shared_ptr<GraphGeometryMaterial> geometryMaterial) {
    attachedGeometry = std::move(geometryMaterial);
}

} // namespace orvane
