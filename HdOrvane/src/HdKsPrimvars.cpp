/*
 * ConvertPrimvars gathers a prim's descriptors without the excluded names, picks the hit's uv set
 * among them, then fetches each value, checks its count and has Convert try one element type after
 * another until one writes an entry into the caller's map. One context is reused for the whole
 * loop, so its value, descriptor, interpolation and stored name must be set before each
 * conversion. Wrong counts and a second set for the hit's uv are skipped with a warning; empty
 * values and unsupported types are skipped silently.
 */
#include "HdKsPrimvars.h"

#include "HdKsPrimvarNames.h"
#include "HdKsTokens.h"

#include "Internal/Logger.h"

#include <pxr/base/gf/vec2f.h>
#include <pxr/base/vt/array.h>
#include <pxr/base/vt/types.h>
#include <pxr/base/gf/vec3f.h>
#include <pxr/base/gf/vec4f.h>
#include <pxr/imaging/hd/tokens.h>

#include <cstring>
#include <unordered_set>
#include <vector>

PXR_NAMESPACE_USING_DIRECTIVE

using orvane::Primvar;
using orvane::PrimvarDataType;
using orvane::PrimvarVaryingType;

namespace {

// The points, the widths of points and curves, and the renderer's own attributes (HdKsRendererAttributes.h),
// which reach a prim as constant primvars when authored as such, and on the
// scene-index path also when authored as plain attributes.
const std::unordered_set<std::string> &ExcludedMeshPrimvars() {
    // Built once on the first call, which C++ makes thread-safe for a function's static, and only
    // read afterwards.
    static const std::unordered_set<std::string> names = [] {
        std::unordered_set<std::string> excluded{"points", "widths"};
        for (const TfToken &name : HdKsTokens().rendererAttributes) excluded.insert(name.GetString());
        return excluded;
    }();
    return names;
}

template <class T>
void WriteElements(const T *values, size_t count, Primvar &entry, size_t elementSize, const char *typeName) {
    // The size is checked before any byte is written. GfVec3f values go into 16-byte slots, so the
    // check covers them only while the element size passed for them matches that stride; other
    // types are copied as one block, which needs elementSize to equal sizeof(T).
    const size_t needed = count * elementSize;
    if (entry.data.size() < needed) {
        // Never past the stored data; the entry keeps what it had.
        orvane::logger::warning("HdOrvane: a primvar of {} values of {} does not fit its entry of {} bytes; it keeps "
                                "its earlier values",
                                count, typeName, entry.data.size());
        return;
    }
    if constexpr (std::is_same_v<T, GfVec3f>)
        HdKsPrimvars::PackVec3Slots(values[0].data(), entry.data.data(), count);
    else
        std::memcpy(entry.data.data(), values, needed);
}

template <class T>
bool Convert(PrimvarConversionContext &c, PrimvarDataType dataType, const char *typeName) {
    // False means "not this type" and lets ConvertPrimvar go on to the next one, so nothing may be
    // written to the map before this test.
    if (!c.value.IsHolding<T>() && !c.value.IsHolding<VtArray<T>>()) return false;
    const std::string &name = c.storedName;
    const size_t elementSize = orvane::PrimvarElementSize(dataType);
    if (c.interpolation == PrimvarVaryingType::Constant) {
        // USD gives array-valued primvars (displayColor among them) as arrays
        // even when constant: their first element is the value.
        const T *value = c.value.IsHolding<T>() ? &c.value.UncheckedGet<T>() : nullptr;
        if (!value && c.value.IsHolding<VtArray<T>>() && !c.value.UncheckedGet<VtArray<T>>().empty())
            value = c.value.UncheckedGet<VtArray<T>>().cdata();
        // An empty constant array has no first element, so it makes no entry.
        if (!value) return false;
        auto [it, inserted] = c.primvars->emplace(name, Primvar(PrimvarVaryingType::Constant, dataType, 1));
        if (!it->second.data.empty() && it->second.data.size() >= elementSize)
            WriteElements(value, 1, it->second, elementSize, typeName);
        return true;
    }
    // A value that varies over the prim must come as an array; a lone value is refused here and
    // gets no entry.
    if (!c.value.IsHolding<VtArray<T>>()) return false;
    const VtArray<T> &array = c.value.UncheckedGet<VtArray<T>>();
    auto [it, inserted] = c.primvars->emplace(name, Primvar(c.interpolation, dataType, uint32_t(array.size())));
    if (!inserted)
        orvane::logger::warning("HdOrvane: the primvar \"{}\" is stored as \"{}\", which an earlier primvar took; the "
                                "earlier one stays",
                                c.descriptor.name.GetString(), name);
    // An empty array still leaves its entry of zero elements; only the copy is skipped.
    if (!array.empty()) WriteElements(array.data(), array.size(), it->second, elementSize, typeName);
    return true;
}

} // namespace

namespace HdKsPrimvars {

// Spreads tightly packed triples over 16-byte slots: with a count of 2, floats 0 to 2 land in
// bytes 0 to 11 and floats 3 to 5 in bytes 16 to 27. The last four bytes of a slot are left as
// they were.
void PackVec3Slots(const float *source, uint8_t *destination, size_t count) {
    for (size_t i = 0; i < count; ++i) std::memcpy(destination + 16 * i, source + 3 * i, 3 * sizeof(float));
}

// Varying and vertex become the same core type here, so the difference is lost in the entry;
// ConvertPrimvars reports the varying names separately for callers that need it.
PrimvarVaryingType VaryingTypeOf(HdInterpolation interpolation) {
    switch (interpolation) {
    case HdInterpolationUniform: return PrimvarVaryingType::Uniform;
    case HdInterpolationVarying:
    case HdInterpolationVertex: return PrimvarVaryingType::PerVertex;
    case HdInterpolationFaceVarying: return PrimvarVaryingType::FaceVarying;
    case HdInterpolationInstance: return PrimvarVaryingType::Instance;
    default: return PrimvarVaryingType::Constant;
    }
}

// The chain stops at the first type that takes the value. Ints are copied bit for bit into
// unsigned entries, so -1 is stored as 0xFFFFFFFF. Doubles, strings and other types fall through
// to false.
bool ConvertPrimvar(PrimvarConversionContext &c) {
    return Convert<float>(c, PrimvarDataType::Float, "float") || Convert<GfVec2f>(c, PrimvarDataType::Float2, "GfVec2f") ||
           Convert<GfVec3f>(c, PrimvarDataType::Float3, "GfVec3f") ||
           Convert<GfVec4f>(c, PrimvarDataType::Float4, "GfVec4f") || Convert<int>(c, PrimvarDataType::UInt, "int");
}

// Asks the delegate for one interpolation after another in enum order; the first that lists the
// name wins, and the fallback is returned when none does.
HdInterpolation InterpolationOf(HdSceneDelegate *delegate, const SdfPath &id, const TfToken &name,
                                HdInterpolation fallback) {
    for (int i = 0; i < HdInterpolationCount; ++i)
        for (const HdPrimvarDescriptor &d : delegate->GetPrimvarDescriptors(id, HdInterpolation(i)))
            if (d.name == name) return HdInterpolation(i);
    return fallback;
}

// A lone value counts as one, so it passes CountFits as a constant, while an empty array counts as
// zero and does not.
size_t ValueCount(const VtValue &value) {
    if (value.IsEmpty()) return 0;
    return value.IsArrayValued() ? value.GetArraySize() : 1;
}

bool CountFits(const SdfPath &id, const TfToken &name, HdInterpolation interpolation, size_t count,
               const PrimvarCounts &counts) {
    size_t needed = 0;
    const char *what = "";
    switch (interpolation) {
    case HdInterpolationUniform: needed = counts.uniform, what = "uniform"; break;
    case HdInterpolationVertex: needed = counts.vertex, what = "vertex"; break;
    case HdInterpolationVarying: needed = counts.varying, what = "varying"; break;
    case HdInterpolationFaceVarying: needed = counts.faceVarying, what = "faceVarying"; break;
    // Constant and instance primvars have no count to match and need only one value or more; of a
    // constant array Convert uses the first element.
    default: return count > 0;
    }
    // A needed count of 0 switches the check off for that interpolation, even for an empty array.
    // With 8 vertices, a vertex primvar of 6 values is warned about and refused.
    if (needed == 0 || count == needed) return true;
    orvane::logger::warning("HdOrvane: the {} primvar \"{}\" of {} holds {} values where the prim has {}; it is "
                            "not used",
                            what, name.GetString(), id.GetString(), count, needed);
    return false;
}

namespace {

// The prim's primvars the conversion reads, of every interpolation.
std::vector<HdPrimvarDescriptor> ConvertedDescriptors(HdSceneDelegate *delegate, const SdfPath &id) {
    // The list runs from constant to instance, and HitSet's search by role or by "texcoord" takes
    // the first match, so this order decides between several such sets.
    std::vector<HdPrimvarDescriptor> work;
    for (HdInterpolation interpolation : {HdInterpolationConstant, HdInterpolationUniform, HdInterpolationVarying,
                                          HdInterpolationVertex, HdInterpolationFaceVarying, HdInterpolationInstance})
        for (const HdPrimvarDescriptor &d : delegate->GetPrimvarDescriptors(id, interpolation)) {
            if (ExcludedMeshPrimvars().count(d.name.GetString())) continue;
            // A constant is a value for materials to read; the hit's texture
            // coordinates and the shading normals are only taken when they
            // vary.
            const std::string stored = HdKsPrimvarNames::Stored(d.name.GetString());
            if (interpolation == HdInterpolationConstant &&
                (stored == HdKsPrimvarNames::kHitUV || stored == HdKsPrimvarNames::kNormal))
                continue;
            work.push_back(d);
        }
    return work;
}

// The hit's texture coordinates are two floats: a set of three gives its
// first two.
VtValue HitUVValue(const VtValue &value) {
    // Values of other types pass through unchanged, two-float sets among them.
    if (!value.IsHolding<VtVec3fArray>()) return value;
    VtVec2fArray uv;
    uv.reserve(value.UncheckedGet<VtVec3fArray>().size());
    for (const GfVec3f &v : value.UncheckedGet<VtVec3fArray>()) uv.push_back(GfVec2f(v[0], v[1]));
    return VtValue(std::move(uv));
}

} // namespace

// Goes through the same filtered list as ConvertPrimvars, so both settle on the same set for the
// same descriptors.
TfToken HitSetOf(HdSceneDelegate *delegate, const SdfPath &id) {
    return HdKsPrimvarNames::HitSet(ConvertedDescriptors(delegate, id));
}

void ConvertPrimvars(HdSceneDelegate *delegate, const SdfPath &id, std::map<std::string, Primvar> &primvars,
                     const PrimvarCounts &counts, const TfToken &only, std::vector<std::string> *varying,
                     bool hitUV) {
    const std::vector<HdPrimvarDescriptor> work = ConvertedDescriptors(delegate, id);
    // Chosen from the whole list before `only` narrows the loop, so converting a single primvar
    // picks the same hit set as converting them all.
    const TfToken hitSet = HdKsPrimvarNames::HitSet(work);
    PrimvarConversionContext context;
    context.primvars = &primvars;
    const auto convert = [&](const std::string &stored) {
        context.storedName = stored;
        // A name is reported only once its conversion succeeded; a varying hit set stored twice is
        // reported under both names.
        if (ConvertPrimvar(context) && varying && context.descriptor.interpolation == HdInterpolationVarying)
            varying->push_back(stored);
    };
    for (const HdPrimvarDescriptor &d : work) {
        if (!only.IsEmpty() && d.name != only) continue;
        const std::string stored = HdKsPrimvarNames::Stored(d.name.GetString());
        const bool hitName = stored == HdKsPrimvarNames::kHitUV;
        // Two sets can map to the one stored name: with "st" and "uv" both present and "st" the
        // primary set, "uv" is dropped here before its value is fetched.
        if (hitName && d.name != hitSet) {
            orvane::logger::warning("HdOrvane: {} has the texture coordinates \"{}\" and \"{}\", which are both "
                                    "the hit's uv; \"{}\" is used, and readers of \"{}\" read it",
                                    id.GetString(), hitSet.GetString(), d.name.GetString(), hitSet.GetString(),
                                    d.name.GetString());
            continue;
        }
        context.value = delegate->Get(id, d.name);
        if (context.value.IsEmpty()) continue;
        if (!CountFits(id, d.name, d.interpolation, ValueCount(context.value), counts)) continue;
        context.descriptor = d;
        context.interpolation = VaryingTypeOf(d.interpolation);
        if (hitName) context.value = HitUVValue(context.value);
        convert(stored);
        // A set of another name that the hits read is kept under its own
        // name for its readers and stored again as the hit's.
        if (hitUV && !hitName && d.name == hitSet) {
            // A set "UVMap" found by its role is already stored under that name with all its
            // components; only this second copy is cut to two floats. Narrowing the shared value
            // any earlier would cost the set's own readers the third.
            context.value = HitUVValue(context.value);
            convert(HdKsPrimvarNames::kHitUV);
        }
    }
}

} // namespace HdKsPrimvars
