#pragma once
// The interface of surface materials as the scene holds them and the render
// core compiles them: a name, an optional displacement graph, validity, the
// BSDF that shades it, whether shadow rays must evaluate its opacity, and the
// kernel-side instance that builds its plans.

#include "Internal/Records/BSDFType.h"

#include <memory>
#include <string>

namespace orvane {

class DeviceResource;
class GraphGeometryMaterial;
class MaterialInstance;

class Material {
public:
    // `self` is the shared pointer that owns this material; the instance
    // keeps it.
    virtual std::unique_ptr<MaterialInstance> CreateInstance(const DeviceResource *resource,
                                                             std::shared_ptr<const Material> self) const = 0;
    virtual BSDF_TYPE BSDFId() const = 0;
    virtual ~Material();
    virtual bool Valid() const { return true; }
    virtual bool OpacityShader() const { return false; }

    const std::string &Name() const { return name; }
    void AttachGeometryMaterial(std::shared_ptr<GraphGeometryMaterial> geometryMaterial);
    const GraphGeometryMaterial *AttachedGeometryMaterial() const { return attachedGeometry.get(); }

protected:
    explicit Material(std::string name);
    Material(const Material &) = delete;
    Material &operator=(const Material &) = delete;

private:
    std::string name;
    std::shared_ptr<GraphGeometryMaterial> attachedGeometry;
};

} // namespace orvane
