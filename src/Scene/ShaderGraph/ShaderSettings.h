#pragma once
// The render settings that shader nodes consult while a plan is built. The
// render core fills one from its RenderSettings (the "jit", "time" and "QVM_COMP"
// keys and the glossyFilter and useACEScg fields) and hands it to ShaderNode::SetGlobalSettings before
// it builds the plans of a preparation.

namespace orvane {

struct ShaderSettings {
    // Unlinked inputs that are not animated become plan constants instead of
    // parameter-block reads.
    bool jit = false;
    // While above 0, surface nodes let transmission lower shadow opacity and
    // the hair node simplifies after a rough bounce.
    float glossyFilter = 1.0f;
    // The render time that the shader-globals node brings into plans.
    float time = 0.0f;
    // The "QVM_COMP" setting: the standard-surface BSDF uses the compensated
    // diffuse weight. Read when the integrator makes its BSDF objects.
    bool compensatedDiffuse = false;
    // The render's working colour space is ACEScg: texture nodes bring
    // linear Rec.709 and sRGB texels into it.
    bool useACEScg = false;
};

} // namespace orvane
