/*
 * Holds a VDB grid with a translation kept apart from it, and writes the two into the grid's
 * transform on request.
 */
#include "GEO/GEO_PrimVDB.h"

GEO_PrimVDB::GEO_PrimVDB(openvdb::GridBase::Ptr grid, const openvdb::Vec3d &translate)
    : grid(std::move(grid)), translate(translate) {
    // The parameter was moved from above, so the member must be read here.
    if (this->grid) local = this->grid->transform().copy();
}

GEO_PrimVDB::~GEO_PrimVDB() = default;

void GEO_PrimVDB::incref() const { references.fetch_add(1); }

void GEO_PrimVDB::decref() const {
    // fetch_sub returns the count before the decrement, so 1 means the last reference has gone.
    if (references.fetch_sub(1) == 1) delete this;
}

void GEO_PrimVDB::GridAccessor::updateGridTranslates(const GEO_PrimVDB &prim) {
    if (!prim.grid || !prim.local) return;
    // Starting from the untouched local copy keeps repeated calls from adding the translation
    // twice.
    openvdb::math::Transform::Ptr placed = prim.local->copy();
    placed->postTranslate(prim.translate);
    prim.grid->setTransform(placed);
}
