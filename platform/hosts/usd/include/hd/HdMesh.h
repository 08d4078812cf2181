/*
 * Base for mesh Rprims, which adds built-in primvar names and access to a shared topology.
 */
#pragma once
#include "hd/HdMeshTopology.h"
#include "hd/HdRprim.h"

#include <memory>

using HdMeshTopologySharedPtr = std::shared_ptr<HdMeshTopology>;

class USD_API HdMesh : public HdRprim {
public:
    using HdRprim::HdRprim;
    ~HdMesh() override;
    TfTokenVector const &GetBuiltinPrimvarNames() const override;
    /* The base holds no topology and returns a null pointer, so callers must test the result
       unless the override guarantees one. */
    virtual HdMeshTopologySharedPtr GetTopology() const { return {}; }
};
