#pragma once
// A displacement shader graph whose root is a GeometryNode. Its graph name
// stays empty, so its nodes carry an empty graph name.

#include "Scene/ShaderGraph/ShaderGraph.h"

#include <memory>
#include <string>

namespace orvane {

class DeviceResource;
class GeometryMaterialInstance;
class GeometryNode;

class GraphGeometryMaterial : public ShaderGraph {
public:
    static std::unique_ptr<GraphGeometryMaterial> Create(const std::string &name);
    ~GraphGeometryMaterial() override;

    const std::string &Name() const { return name; }
    // True when the root exists and is a GeometryNode.
    virtual bool Valid() const;
    virtual std::unique_ptr<GeometryMaterialInstance> CreateInstance(const DeviceResource *resource) const;

    // The root when it is a GeometryNode, else null.
    const GeometryNode *GeometryRoot() const;

protected:
    explicit GraphGeometryMaterial(std::string name);

private:
    std::string name;
};

} // namespace orvane
