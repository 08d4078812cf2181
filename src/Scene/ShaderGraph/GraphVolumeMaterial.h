#pragma once
// A volume material defined by a shader graph whose root is a VolumeNode; its
// graph name is the material name.

#include "Scene/ShaderGraph/ShaderGraph.h"

#include <memory>
#include <string>

namespace orvane {

class DeviceResource;
class VolumeMaterialInstance;
class VolumeNode;

class GraphVolumeMaterial : public ShaderGraph {
public:
    static std::unique_ptr<GraphVolumeMaterial> Create(const std::string &name);
    ~GraphVolumeMaterial() override;

    const std::string &Name() const { return name; }
    virtual std::unique_ptr<VolumeMaterialInstance> CreateInstance(const DeviceResource *resource) const;
    // True when the root exists and is a VolumeNode.
    virtual bool Valid() const;

    // The root when it is a VolumeNode, else null.
    const VolumeNode *VolumeRoot() const;

protected:
    explicit GraphVolumeMaterial(std::string name);

private:
    std::string name;
};

} // namespace orvane
