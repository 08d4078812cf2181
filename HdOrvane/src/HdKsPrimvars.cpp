#include "HdKsPrimvars.h"

#include "HdKsTokens.h"

#include "Internal/Logger.h"

#include <pxr/base/gf/vec2f.h>
#include <pxr/base/vt/array.h>
#include <pxr/base/vt/types.h>
#include <pxr/base/gf/vec3f.h>
#include <pxr/base/gf/vec4f.h>
#include <pxr/imaging/hd/tokens.h>
#include <pxr/usd/usdUtils/pipeline.h>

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
    static const std::unordered_set<std::string> names = [] {
        std::unordered_set<std::string> excluded{"points", "widths"};
        for (const TfToken &name : HdKsTokens().rendererAttributes) excluded.insert(name.GetString());
        return excluded;
    }();
    return names;
}

bool IsUvSet(const HdPrimvarDescriptor &d) {
    const std::string &name = d.name.GetString();
    return d.role == HdPrimvarRoleTokens->textureCoordinate || name == "st" || name == "uv" ||
           (name.size() >= 8 && name.find("texcoord") != std::string::npos);
}

bool IsNormal(const HdPrimvarDescriptor &d) {
    return d.name == "normals" || d.role == HdPrimvarRoleTokens->normal;
}

// The stored name; a uv set other than the primary one takes the next number.
std::string StoredName(PrimvarConversionContext &c) {
    std::string name = c.descriptor.name.GetString();
    if (IsUvSet(c.descriptor)) {
        if (c.texcoordCount > 1 && name != c.primaryUvSet)
            name = "uv" + std::to_string(c.uvSetCounter++);
        else
            name = "uv";
    }
    if (IsNormal(c.descriptor)) name = "normal";
    return name;
}

template <class T>
void WriteElements(const T *values, size_t count, Primvar &entry, size_t elementSize, const char *typeName) {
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
    if (!c.value.IsHolding<T>() && !c.value.IsHolding<VtArray<T>>()) return false;
    const std::string name = StoredName(c);
    c.storedName = name;
    const size_t elementSize = orvane::PrimvarElementSize(dataType);
    if (c.interpolation == PrimvarVaryingType::Constant) {
        // USD gives array-valued primvars (displayColor among them) as arrays
        // even when constant: their first element is the value.
        const T *value = c.value.IsHolding<T>() ? &c.value.UncheckedGet<T>() : nullptr;
        if (!value && c.value.IsHolding<VtArray<T>>() && !c.value.UncheckedGet<VtArray<T>>().empty())
            value = c.value.UncheckedGet<VtArray<T>>().cdata();
        if (!value) return false;
        auto [it, inserted] = c.primvars->emplace(name, Primvar(PrimvarVaryingType::Constant, dataType, 1));
        if (!it->second.data.empty() && it->second.data.size() >= elementSize)
            WriteElements(value, 1, it->second, elementSize, typeName);
        return true;
    }
    if (!c.value.IsHolding<VtArray<T>>()) return false;
    const VtArray<T> &array = c.value.UncheckedGet<VtArray<T>>();
    auto [it, inserted] = c.primvars->emplace(name, Primvar(c.interpolation, dataType, uint32_t(array.size())));
    if (!inserted)
        orvane::logger::warning("HdOrvane: the primvar \"{}\" is stored as \"{}\", which an earlier primvar took; the "
                                "earlier one stays",
                                c.descriptor.name.GetString(), name);
    if (!array.empty()) WriteElements(array.data(), array.size(), it->second, elementSize, typeName);
    return true;
}

} // namespace

namespace HdKsPrimvars {

void PackVec3Slots(const float *source, uint8_t *destination, size_t count) {
    for (size_t i = 0; i < count; ++i) std::memcpy(destination + 16 * i, source + 3 * i, 3 * sizeof(float));
}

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

bool ConvertPrimvar(PrimvarConversionContext &c) {
    return Convert<float>(c, PrimvarDataType::Float, "float") || Convert<GfVec2f>(c, PrimvarDataType::Float2, "GfVec2f") ||
           Convert<GfVec3f>(c, PrimvarDataType::Float3, "GfVec3f") ||
           Convert<GfVec4f>(c, PrimvarDataType::Float4, "GfVec4f") || Convert<int>(c, PrimvarDataType::UInt, "int");
}

HdInterpolation InterpolationOf(HdSceneDelegate *delegate, const SdfPath &id, const TfToken &name,
                                HdInterpolation fallback) {
    for (int i = 0; i < HdInterpolationCount; ++i)
        for (const HdPrimvarDescriptor &d : delegate->GetPrimvarDescriptors(id, HdInterpolation(i)))
            if (d.name == name) return HdInterpolation(i);
    return fallback;
}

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
    default: return count > 0;
    }
    if (needed == 0 || count == needed) return true;
    orvane::logger::warning("HdOrvane: the {} primvar \"{}\" of {} holds {} values where the prim has {}; it is "
                            "not used",
                            what, name.GetString(), id.GetString(), count, needed);
    return false;
}

void ConvertPrimvars(HdSceneDelegate *delegate, const SdfPath &id, std::map<std::string, Primvar> &primvars,
                     const PrimvarCounts &counts, const TfToken &only, std::vector<std::string> *varying) {
    PrimvarConversionContext context;
    context.primvars = &primvars;
    std::vector<HdPrimvarDescriptor> work;
    for (HdInterpolation interpolation : {HdInterpolationConstant, HdInterpolationUniform, HdInterpolationVarying,
                                          HdInterpolationVertex, HdInterpolationFaceVarying, HdInterpolationInstance})
        for (const HdPrimvarDescriptor &d : delegate->GetPrimvarDescriptors(id, interpolation)) {
            // A constant is a value for materials to read; texture
            // coordinates and normals are only taken when they vary.
            if (interpolation == HdInterpolationConstant && (IsUvSet(d) || IsNormal(d))) continue;
            if (d.role == HdPrimvarRoleTokens->textureCoordinate) ++context.texcoordCount;
            if (!ExcludedMeshPrimvars().count(d.name.GetString())) work.push_back(d);
        }
    context.primaryUvSet = UsdUtilsGetPrimaryUVSetName().GetString();
    bool hasSt = false;
    for (const HdPrimvarDescriptor &d : work) hasSt |= d.name == "st";
    if (context.texcoordCount > 1 && !hasSt) {
        const HdPrimvarDescriptor *choice = nullptr;
        for (const HdPrimvarDescriptor &d : work)
            if (d.name == "uv") choice = &d;
        if (!choice)
            for (const HdPrimvarDescriptor &d : work)
                if (!choice && d.role == HdPrimvarRoleTokens->textureCoordinate) choice = &d;
        if (!choice)
            for (const HdPrimvarDescriptor &d : work)
                if (!choice && d.name.GetString().find("texcoord") != std::string::npos) choice = &d;
        if (choice) context.primaryUvSet = choice->name.GetString();
    }
    for (const HdPrimvarDescriptor &d : work) {
        if (!only.IsEmpty() && d.name != only) continue;
        context.value = delegate->Get(id, d.name);
        if (context.value.IsEmpty()) continue;
        if (!CountFits(id, d.name, d.interpolation, ValueCount(context.value), counts)) continue;
        context.descriptor = d;
        context.interpolation = VaryingTypeOf(d.interpolation);
        if (ConvertPrimvar(context) && varying && d.interpolation == HdInterpolationVarying)
            varying->push_back(context.storedName);
    }
}

} // namespace HdKsPrimvars
