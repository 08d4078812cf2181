#pragma once
// A graph node with a type token that builds plan steps. Gives plan
// building the parameter block that nodes take slots in and the settings
// they consult: those of the device resource the plan is built for (each
// render core has its own), else the process-wide ones (plans built without
// a resource, as tests build them). Graphs must not be edited while plans
// are built from them.

#include "Scene/ShaderGraph/GraphNode.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orvane::compute {
class ByteBufferView;
class Stream;
} // namespace orvane::compute

namespace orvane {

class ParameterBlock;
class DeviceResource;
struct ShaderSettings;

class ShaderNode : public GraphNode {
public:
    explicit ShaderNode(std::string name);
    ~ShaderNode() override;

    // The token the node's class registers under.
    virtual const std::string &TypeToken() const = 0;

    // The name of the graph that created the node (empty for nodes made
    // outside a ShaderGraph, and in displacement graphs).
    const std::string &GraphName() const { return graphName; }
    void SetGraphName(std::string name) { graphName = std::move(name); }

    // The settings a PlanBuilder made without its own copies (its nodes read
    // PlanBuilder::Settings); the render core sets them before it builds
    // materials and lights. Until then (or after a null) the defaults.
    static void SetGlobalSettings(const ShaderSettings *settings);
    static const ShaderSettings &Settings();

    // The block and the settings of plans built for the resource: its own
    // when it has them, else the process-wide ones below.
    static ParameterBlock &ParametersOf(const DeviceResource *resource);
    static const ShaderSettings &SettingsOf(const DeviceResource *resource);

    // The process-wide block of plans built without a resource of their own.
    // Empties the parameter block before a preparation builds its plans.
    static void ResetParameterBlock();
    static const std::vector<uint8_t> &GetParameterBlockData();
    static ParameterBlock &Parameters();
    // Copies the block to the device parameter buffer; false, with an error
    // logged and nothing written, when it does not fit (the preparation must
    // then stop).
    static bool UploadParameterBlock(compute::ByteBufferView deviceBuffer, compute::Stream &stream);

private:
    std::string graphName;
};

} // namespace orvane
