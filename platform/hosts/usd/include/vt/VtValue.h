/*
 * Stores any copyable value in a std::any beside a readable type name. The constructors set both
 * together, the typed getters compare the held type with the requested one, and a mismatch in Get
 * goes to the diagnostics. The name serves reports only; type checks rest on typeid.
 */
#pragma once
// A typed value of any kind, with the name of its type. Get of another type
// than the held one is a coding error and answers a value-initialised T.

#include "USD_API.h"
#include "tf/TfDiagnostic.h"
#include "vt/VtArray.h"

#include <any>
#include <cstdint>
#include <string>
#include <typeinfo>

// Declarations are enough here, since the specialisations below only name these types and never
// create one.
class GfRange1f;
class GfVec3d;
class GfVec2i;
class GfVec3i;
class GfQuath;
class GfQuatf;
class SdfAssetPath;

// The type names the value reports.
template <class T>
struct VtTypeName {
    // A type without a specialisation below reports the compiler's own typeid name, which differs
    // between compilers.
    static std::string Get() { return typeid(T).name(); }
};
#define VT_TYPE_NAME(T, text)                                                                                  \
    template <>                                                                                                \
    struct VtTypeName<T> {                                                                                     \
        static std::string Get() { return text; }                                                              \
    };
VT_TYPE_NAME(bool, "bool")
VT_TYPE_NAME(unsigned char, "unsigned char")
VT_TYPE_NAME(int, "int")
VT_TYPE_NAME(unsigned int, "unsigned int")
VT_TYPE_NAME(int64_t, "int64_t")
VT_TYPE_NAME(uint64_t, "uint64_t")
VT_TYPE_NAME(float, "float")
VT_TYPE_NAME(double, "double")
VT_TYPE_NAME(std::string, "string")
VT_TYPE_NAME(TfToken, "TfToken")
VT_TYPE_NAME(SdfPath, "SdfPath")
VT_TYPE_NAME(SdfAssetPath, "SdfAssetPath")
VT_TYPE_NAME(GfVec2f, "GfVec2f")
VT_TYPE_NAME(GfVec3f, "GfVec3f")
VT_TYPE_NAME(GfVec3d, "GfVec3d")
VT_TYPE_NAME(GfVec4f, "GfVec4f")
VT_TYPE_NAME(GfMatrix4d, "GfMatrix4d")
VT_TYPE_NAME(GfRange1f, "GfRange1f")
VT_TYPE_NAME(GfQuath, "GfQuath")
VT_TYPE_NAME(VtArray<GfQuath>, "VtArray<GfQuath>")
VT_TYPE_NAME(VtArray<TfToken>, "VtArray<TfToken>")
VT_TYPE_NAME(VtIntArray, "VtArray<int>")
VT_TYPE_NAME(VtFloatArray, "VtArray<float>")
VT_TYPE_NAME(VtVec2fArray, "VtArray<GfVec2f>")
VT_TYPE_NAME(VtVec3fArray, "VtArray<GfVec3f>")
VT_TYPE_NAME(VtVec4fArray, "VtArray<GfVec4f>")
VT_TYPE_NAME(VtMatrix4dArray, "VtArray<GfMatrix4d>")
VT_TYPE_NAME(VtArray<std::string>, "VtArray<string>")
#undef VT_TYPE_NAME

class VtValue {
public:
    VtValue() = default;
    // The constraint keeps a VtValue argument away from this template, so copying goes to the copy
    // constructor and does not nest one value inside another.
    template <class T, class = std::enable_if_t<!std::is_same_v<std::decay_t<T>, VtValue>>>
    VtValue(T value) : held(std::move(value)), typeName(VtTypeName<std::decay_t<T>>::Get()) {}
    // Text is stored as std::string, so IsHolding<std::string>() is true for a value made from a
    // literal.
    VtValue(const char *text) : held(std::string(text)), typeName("string") {}

    bool IsEmpty() const { return !held.has_value(); }
    const std::string &GetTypeName() const { return typeName; }

    template <class T>
    bool IsHolding() const {
        // The match is exact, without conversion: a value made from the int 3 is not holding a
        // double.
        return held.has_value() && held.type() == typeid(T);
    }
    template <class T>
    const T &UncheckedGet() const {
        // Call only after IsHolding<T>() is true; any_cast answers null for another type and the
        // result is dereferenced unchecked.
        return *std::any_cast<T>(&held);
    }
    // The held T; another type posts the coding error of a failed typed read
    // and answers a value-initialised T.
    template <class T>
    const T &Get() const {
        if (IsHolding<T>()) return UncheckedGet<T>();
        TF_CODING_ERROR("Attempted to get value of type '%s' from VtValue holding '%s'",
                        VtTypeName<T>::Get().c_str(), IsEmpty() ? "empty" : typeName.c_str());
        // Static because Get returns a reference, which must outlive the call; there is one
        // fallback per T.
        static const T fallback{};
        return fallback;
    }
    // Unlike Get, a mismatch posts nothing: a held int 3 asked for as float with fallback 1.5f
    // answers 1.5f.
    template <class T>
    T GetWithDefault(const T &fallback = T()) const {
        return IsHolding<T>() ? UncheckedGet<T>() : fallback;
    }

private:
    std::any held;
    std::string typeName;
};

#include <map>
using VtDictionary = std::map<std::string, VtValue>;
