#pragma once
// Installs shader-node settings for a scope: `during` while it lives, then
// `after`. The settings are one process-wide pointer that node code reads
// while plans are built, so a builder that needs settings of its own (the
// lights' and the fog's with "jit" on) must put the render core's back
// before anyone else builds; the scope does so also when the build throws.

#include "Scene/ShaderGraph/ShaderNode.h"
#include "Scene/ShaderGraph/ShaderSettings.h"

namespace orvane {

class ShaderSettingsScope {
public:
    ShaderSettingsScope(const ShaderSettings *during, const ShaderSettings *after_) : after{after_} {
        ShaderNode::SetGlobalSettings(during);
    }
    ~ShaderSettingsScope() { ShaderNode::SetGlobalSettings(after); }
    ShaderSettingsScope(const ShaderSettingsScope &) = delete;
    ShaderSettingsScope &operator=(const ShaderSettingsScope &) = delete;

private:
    const ShaderSettings *after;
};

} // namespace orvane
