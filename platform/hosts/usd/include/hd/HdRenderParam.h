/*
 * Gives per-delegate render state a polymorphic root, deletable through this base.
 */
#pragma once
class HdRenderParam {
public:
    virtual ~HdRenderParam() = default;
};
