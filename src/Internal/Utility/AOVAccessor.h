#pragma once
// Kernel-side access to the AOVs of one DeviceResource by name, and the
// routing of radiance into the light-path AOVs.
//
// All AOVs live in the resource's float4 buffer `aovBuffer`: an AOV owns the
// elements from its record's `offset`, one per pixel of the render (pixel
// index y * width + x) or width x height of its own when the record has a
// custom resolution. An element holds an accumulated value in xyz and an
// accumulated sample weight in w.
//
// The accessor owns nothing: the resource must outlive it. Name lookups and
// the compilation of light-path rules happen on the host: at construction
// (the rules) or in Slot(); kernels should look their AOVs up once, when the
// kernel object is built, and write through the slots. The name forms look
// the name up at every call (no allocation for a std::string argument).
// Accumulation is a plain read-modify-write, not atomic: a dispatch must
// never let two threads update one element (per-pixel kernels write only
// their own pixel).
//
// Light-path rules ("diffuse_d_*", "specular_i_key", "*_*"): split on '_',
// the first three tokens count. Token 1 the components ("*" any, a name of
// name_to_component, or several names joined by '+', any of which matches),
// token 2 the depth class ("*" any, exactly "i" indirect, any other text
// direct), optional token 3 the light group ("*" any, or a name of the
// resource's lightGroups). A rule of one token routes nothing. A rule that
// names an unknown component or light group is refused with a warning and
// routes nothing: taking it as "diffuse" or as "any group" would fill the
// AOV with light the user did not ask for.
//
// Path code of a contribution: 1 << (component - 1), plus 256 when
// indirect, plus lightGroup << 9; component codes 1 diffuse, 2 specular,
// 3 transmission, 4 sss, 5 emission, 6 volume.

#include <orvane/compute/Math.h>

#include <cstdint>
#include <string>
#include <vector>

namespace orvane {

class DeviceResource;

class AOVAccessor {
public:
    // A resolved AOV: its first element and custom raster (0 x 0 when it has
    // the render's resolution). An invalid slot writes nothing.
    struct Slot {
        uint32_t offset = 0;
        uint32_t width = 0;
        uint32_t height = 0;
        bool valid = false;
        explicit operator bool() const noexcept { return valid; }
    };

    // One compiled light-path rule: a contribution of path code p goes to
    // the AOV when (p & mask) == value, or, for a '+' list of components,
    // when moreover (p & anyComponents) != 0.
    struct PathRule {
        uint32_t mask = 0;
        uint32_t value = 0;
        uint32_t anyComponents = 0; // 0: plain equality test
        Slot slot;
        std::string name;
    };

    // Binds to the resource (may be null: then no AOV exists) and compiles
    // its light-path rules.
    explicit AOVAccessor(const DeviceResource *resource);

    // ---- host queries ----
    bool HasAOV(const std::string &name) const;
    // Registered and with a non-zero custom width and height.
    bool HasCustomResolution(const std::string &name) const;
    // Some registered AOV carries a light-path rule.
    bool HasLPE() const noexcept { return !rules.empty() || anyRule; }
    Slot Find(const std::string &name) const;
    const std::vector<PathRule> &Rules() const noexcept { return rules; }

    // Compiles one rule against the resource's light groups; false when the
    // rule routes nothing: fewer than two tokens, or (with `problem` set to
    // the reason) an unknown component or light-group name.
    static bool CompileRule(const std::string &rule, const DeviceResource *resource, PathRule &out,
                            std::string *problem = nullptr);
    // Why the text is no rule at all: fewer than two tokens, or a first
    // token that names no component (the light group, a name of the
    // scene's, is not checked here); empty for a rule of the grammar.
    static std::string RuleFormProblem(const std::string &rule);
    // The path code of one contribution.
    static compute::uint PathCode(compute::uint component, bool indirect, compute::uint lightGroup) noexcept {
        return (1u << ((component - 1u) & 31u)) | (indirect ? 256u : 0u) | (lightGroup << 9u);
    }

    // ---- kernel side ----
    // element += (value, weight)
    void AddValue(const Slot &slot, compute::uint pixel, const compute::float3 &value, float weight) const;
    // The element under a film position of the AOV's own raster: position
    // clamped to [0, 0.999999], scaled and truncated.
    void AddValue(const Slot &slot, compute::float2 position, const compute::float3 &value, float weight) const;
    // s = element.w + weight; element = (value, weight) * s
    void OverwriteValue(const Slot &slot, compute::uint pixel, const compute::float3 &value, float weight) const;
    void OverwriteValue(const Slot &slot, compute::float2 position, const compute::float3 &value,
                        float weight) const;
    void SetValue(const Slot &slot, compute::uint pixel, const compute::float4 &value) const;
    void SetValue(const Slot &slot, compute::float2 position, const compute::float4 &value) const;
    // (0, 0, 0, 0) for an invalid slot.
    compute::float4 GetValue(const Slot &slot, compute::uint pixel) const;
    compute::float4 GetValue(const Slot &slot, compute::float2 position) const;
    // element += (value, weight) with four atomic float additions, for
    // kernels whose threads may share an element: a coarser custom raster
    // under the film position, or a scatter to another pixel's element
    // (`element` counted from the AOV's first element).
    void AtomicAddValue(const Slot &slot, compute::float2 position, const compute::float3 &value,
                        float weight) const;
    void AtomicAddElement(const Slot &slot, uint64_t element, const compute::float3 &value, float weight) const;

    // Name forms of the above; an unregistered name writes nothing (reads 0).
    void AddValue(const std::string &name, compute::uint pixel, const compute::float3 &value, float weight) const {
        AddValue(Find(name), pixel, value, weight);
    }
    void AddValue(const std::string &name, compute::float2 position, const compute::float3 &value,
                  float weight) const {
        AddValue(Find(name), position, value, weight);
    }
    void OverwriteValue(const std::string &name, compute::uint pixel, const compute::float3 &value,
                        float weight) const {
        OverwriteValue(Find(name), pixel, value, weight);
    }
    void OverwriteValue(const std::string &name, compute::float2 position, const compute::float3 &value,
                        float weight) const {
        OverwriteValue(Find(name), position, value, weight);
    }
    void SetValue(const std::string &name, compute::uint pixel, const compute::float4 &value) const {
        SetValue(Find(name), pixel, value);
    }
    void SetValue(const std::string &name, compute::float2 position, const compute::float4 &value) const {
        SetValue(Find(name), position, value);
    }
    compute::float4 GetValue(const std::string &name, compute::uint pixel) const {
        return GetValue(Find(name), pixel);
    }
    compute::float4 GetValue(const std::string &name, compute::float2 position) const {
        return GetValue(Find(name), position);
    }

    // Adds (radiance, weight) to every light-path AOV whose rule matches the
    // contribution's path code. component must be 1..6.
    void AddRadiance(compute::uint pixel, const compute::float3 &radiance, float weight, compute::uint component,
                     bool indirect, compute::uint lightGroup) const;

private:
    compute::float4 *Element(const Slot &slot, uint64_t index) const;
    uint64_t RasterIndex(const Slot &slot, compute::float2 position) const noexcept;

    const DeviceResource *resource;
    std::vector<PathRule> rules;
    bool anyRule = false; // a record carries a rule, even one that routes nothing
};

} // namespace orvane
