#pragma once
// A prim of a USD stage, as USD imaging hands it to its adapters: its path
// and its type name.

#include "sdf/SdfPath.h"
#include "tf/TfToken.h"

class UsdPrim {
public:
    UsdPrim() = default;
    UsdPrim(SdfPath path, TfToken typeName) : path(std::move(path)), typeName(std::move(typeName)) {}
    const SdfPath &GetPath() const { return path; }
    const TfToken &GetTypeName() const { return typeName; }
    bool IsValid() const { return !path.IsEmpty(); }
    explicit operator bool() const { return IsValid(); }

private:
    SdfPath path;
    TfToken typeName;
};
