/*
 * Compiles light-path rules into bit tests and reads or writes AOV elements in one shared buffer.
 * The constructor walks the resource's AOVs once and stores a PathRule with a resolved slot for
 * each rule that compiles; AddRadiance later tests a contribution's path code against these and
 * adds to each match. Reads and writes all reach memory through Element, which gives null for an
 * invalid slot, a missing buffer or an index past the end, so such writes are dropped and such
 * reads give zeros. Slots hold offsets rather than pointers, and the buffer is looked up again at
 * each access.
 */
#include "Internal/Utility/AOVAccessor.h"

#include "Internal/AOVTables.h"
#include "Internal/Logger.h"
#include "Internal/Records/DeviceResource.h"

#include <algorithm>
#include <optional>

namespace orvane {

using namespace compute;

namespace {

// Splits on '_' keeping empty pieces; only the first three count.
std::vector<std::string> SplitRule(const std::string &rule) {
    std::vector<std::string> tokens;
    size_t start = 0;
    // Text after the third piece is dropped: "a_b_c_d" gives "a", "b", "c". A trailing '_' yields
    // an empty last piece, so "diffuse_" still counts as two tokens.
    while (tokens.size() < 3u) {
        const size_t end = rule.find('_', start);
        tokens.push_back(rule.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1u;
    }
    return tokens;
}

// The component's bit number, or nothing for a name that is no component.
std::optional<uint32_t> ComponentNumber(const std::string &name) {
    // name_to_component is only read (find, never operator[]): concurrent
    // readers stay safe.
    const auto it = name_to_component.find(name);
    if (it == name_to_component.end()) return std::nullopt;
    return it->second;
}

// The component bits of a rule's first token (one name, or a '+' list of
// them); nothing, with `problem` set, when a name is no component.
std::optional<uint32_t> ComponentBits(const std::string &token, std::string &problem) {
    uint32_t bits = 0u;
    size_t start = 0;
    for (;;) {
        const size_t end = token.find('+', start);
        const std::string name = token.substr(start, end == std::string::npos ? end : end - start);
        const std::optional<uint32_t> n = ComponentNumber(name);
        if (!n) {
            problem = "'" + name + "' is no light-path component";
            return std::nullopt;
        }
        // The table's number is used directly as a shift, whereas PathCode shifts by component -
        // 1; the table must therefore hold the code less one for the bits to agree. The mask keeps
        // the shift below 32, where it is defined.
        bits |= 1u << (*n & 31u);
        if (end == std::string::npos) return bits;
        start = end + 1u;
    }
}

} // namespace

AOVAccessor::AOVAccessor(const DeviceResource *resource) : resource{resource} {
    if (resource == nullptr) return;
    for (const auto &[name, aov] : resource->film.aovs) {
        if (aov.lightPathRule.empty()) continue;
        // Set before compiling, so HasLPE is true even when the rule is then refused.
        anyRule = true;
        PathRule rule;
        std::string problem;
        if (!CompileRule(aov.lightPathRule, resource, rule, &problem)) {
            // A rule with too few tokens fails without a reason and is skipped without a warning;
            // unknown names do give one.
            if (!problem.empty())
                logger::warning("Light-path AOV '{}' (rule '{}') receives nothing: {}.", name, aov.lightPathRule,
                                problem);
            continue;
        }
        rule.slot = Find(name);
        rule.name = name;
        rules.push_back(std::move(rule));
    }
    // A fixed order, whatever the hash map's: the AOVs are independent, but
    // recorded kernels should not depend on the table's iteration order.
    std::sort(rules.begin(), rules.end(), [](const PathRule &a, const PathRule &b) { return a.name < b.name; });
}

bool AOVAccessor::CompileRule(const std::string &text, const DeviceResource *resource, PathRule &out,
                              std::string *problem) {
    // Starts from mask 0 and value 0, which match any path code; each token other than "*" then
    // narrows the test. With "specular" as bit 1 and "key" as group 3, "specular_i_key" gives mask
    // 0xFFFFFFFF and value 2 + 256 + 1536 = 1794, the same number PathCode(2, true, 3) returns.
    out = PathRule{};
    auto refuse = [problem](std::string reason) {
        if (problem) *problem = std::move(reason);
        return false;
    };
    if (text.size() < 2u) return false;
    const std::vector<std::string> tokens = SplitRule(text);
    if (tokens.size() < 2u) return false;
    if (tokens[0] != "*") {
        // One name, or a '+' list: a contribution carries exactly one
        // component bit, so a list takes a contribution of any listed
        // component (an overlap test), a single name an equality test.
        std::string reason;
        const std::optional<uint32_t> bits = ComponentBits(tokens[0], reason);
        if (!bits) return refuse(std::move(reason));
        if (tokens[0].find('+') == std::string::npos) {
            out.mask |= 0xFFu;
            out.value |= *bits;
        } else {
            // The mask's low byte stays 0 here, because equality cannot express "one of these":
            // for bits 1 and 2 it would demand 3, which no single contribution carries.
            out.anyComponents = *bits;
        }
    }
    if (tokens[1] != "*") {
        // Bit 8 is now tested either way; for a token other than "i" the value keeps it 0, so only
        // direct contributions pass.
        out.mask |= 0x100u;
        if (tokens[1] == "i") out.value |= 0x100u;
    }
    if (tokens.size() >= 3u && tokens[2] != "*") {
        if (resource == nullptr) return refuse("no light belongs to the light group '" + tokens[2] + "'");
        const auto g = resource->lighting.lightGroups.find(tokens[2]);
        if (g == resource->lighting.lightGroups.end())
            return refuse("no light belongs to the light group '" + tokens[2] + "'");
        // The group takes the bits from 9 up, all of which are compared, so a group number must
        // fit in 23 bits.
        out.mask |= 0xFFFFFE00u;
        out.value |= g->second << 9u;
    }
    return true;
}

std::string AOVAccessor::RuleFormProblem(const std::string &text) {
    const std::vector<std::string> tokens = SplitRule(text);
    if (text.size() < 2u || tokens.size() < 2u) return "a light-path rule has at least two parts joined by '_'";
    std::string problem;
    // The returned bits are not needed: `problem` is filled only on failure and otherwise stays
    // empty, which is the answer for a well-formed rule.
    if (tokens[0] != "*") ComponentBits(tokens[0], problem);
    return problem;
}

bool AOVAccessor::HasAOV(const std::string &name) const {
    return resource != nullptr && resource->film.aovs.find(name) != resource->film.aovs.end();
}

bool AOVAccessor::HasCustomResolution(const std::string &name) const {
    if (resource == nullptr) return false;
    const auto it = resource->film.aovs.find(name);
    return it != resource->film.aovs.end() && it->second.HasCustomResolution();
}

AOVAccessor::Slot AOVAccessor::Find(const std::string &name) const {
    Slot slot;
    if (resource == nullptr) return slot;
    const auto it = resource->film.aovs.find(name);
    if (it == resource->film.aovs.end()) return slot;
    slot.offset = static_cast<uint32_t>(it->second.offset); // kernels address with 32-bit offsets
    slot.width = it->second.width;
    slot.height = it->second.height;
    slot.valid = true;
    return slot;
}

float4 *AOVAccessor::Element(const Slot &slot, uint64_t index) const {
    if (!slot.valid || resource == nullptr || !resource->film.aovBuffer) return nullptr;
    const compute::Buffer<float4> &buffer = *resource->film.aovBuffer;
    // Added in 64 bits, so a large offset plus index cannot wrap round to a small one and slip
    // past the bounds test.
    const uint64_t i = static_cast<uint64_t>(slot.offset) + index;
    // An element past the buffer is a caller's error; it is dropped rather
    // than written out of bounds.
    if (i >= buffer.size()) return nullptr;
    return &buffer.view()[i];
}

uint64_t AOVAccessor::RasterIndex(const Slot &slot, float2 position) const noexcept {
    // The upper limit lies just below 1 so that a position on the far edge falls in the last
    // column or row. On a 4 x 2 raster, (0.5, 0.75) gives px 2 and py 1, hence element 1 * 4 + 2 =
    // 6. A slot with width and height 0 gives element 0 for every position, so the position forms
    // need a custom raster.
    const float x = std::clamp(position.x, 0.0f, 0.999999f);
    const float y = std::clamp(position.y, 0.0f, 0.999999f);
    const uint64_t px = static_cast<uint64_t>(x * static_cast<float>(slot.width));
    const uint64_t py = static_cast<uint64_t>(y * static_cast<float>(slot.height));
    return py * slot.width + px;
}

void AOVAccessor::AddValue(const Slot &slot, uint pixel, const float3 &value, float weight) const {
    if (float4 *e = Element(slot, pixel)) *e = *e + float4{value.x, value.y, value.z, weight};
}

void AOVAccessor::AddValue(const Slot &slot, float2 position, const float3 &value, float weight) const {
    if (float4 *e = Element(slot, RasterIndex(slot, position))) *e = *e + float4{value.x, value.y, value.z, weight};
}

void AOVAccessor::OverwriteValue(const Slot &slot, uint pixel, const float3 &value, float weight) const {
    if (float4 *e = Element(slot, pixel)) {
        // The old weight must be read before the element is replaced. With w = 3, weight 1 and x =
        // 0.5, s is 4 and the element becomes x = 2, w = 4: dividing by w gives 0.5 again, so the
        // earlier values are gone but the sample count goes on.
        const float s = e->w + weight;
        *e = float4{value.x, value.y, value.z, weight} * s;
    }
}

void AOVAccessor::OverwriteValue(const Slot &slot, float2 position, const float3 &value, float weight) const {
    if (float4 *e = Element(slot, RasterIndex(slot, position))) {
        const float s = e->w + weight;
        *e = float4{value.x, value.y, value.z, weight} * s;
    }
}

void AOVAccessor::AtomicAddValue(const Slot &slot, float2 position, const float3 &value, float weight) const {
    AtomicAddElement(slot, RasterIndex(slot, position), value, weight);
}

void AOVAccessor::AtomicAddElement(const Slot &slot, uint64_t element, const float3 &value, float weight) const {
    if (float4 *e = Element(slot, element)) {
        // Each channel is atomic by itself, not the four together: no addition is lost, but a read
        // during the update can see some channels already changed and others not.
        AtomicRef<float>{e->x}.fetch_add(value.x);
        AtomicRef<float>{e->y}.fetch_add(value.y);
        AtomicRef<float>{e->z}.fetch_add(value.z);
        AtomicRef<float>{e->w}.fetch_add(weight);
    }
}

void AOVAccessor::SetValue(const Slot &slot, uint pixel, const float4 &value) const {
    // Replaces all four channels, the accumulated weight in w included.
    if (float4 *e = Element(slot, pixel)) *e = value;
}

void AOVAccessor::SetValue(const Slot &slot, float2 position, const float4 &value) const {
    if (float4 *e = Element(slot, RasterIndex(slot, position))) *e = value;
}

float4 AOVAccessor::GetValue(const Slot &slot, uint pixel) const {
    if (const float4 *e = Element(slot, pixel)) return *e;
    return float4{0.0f, 0.0f, 0.0f, 0.0f};
}

float4 AOVAccessor::GetValue(const Slot &slot, float2 position) const {
    if (const float4 *e = Element(slot, RasterIndex(slot, position))) return *e;
    return float4{0.0f, 0.0f, 0.0f, 0.0f};
}

void AOVAccessor::AddRadiance(uint pixel, const float3 &radiance, float weight, uint component, bool indirect,
                              uint lightGroup) const {
    const uint p = PathCode(component, indirect, lightGroup);
    // There is no early exit, since one contribution may belong to several AOVs. The additions are
    // not atomic, so two threads must not pass the same pixel at once.
    for (const PathRule &rule : rules) {
        if ((p & rule.mask) != rule.value) continue;
        // Applies to '+' lists only; a single name was already settled by the equality test above.
        if (rule.anyComponents != 0u && (p & rule.anyComponents) == 0u) continue;
        AddValue(rule.slot, pixel, radiance, weight);
    }
}

} // namespace orvane
