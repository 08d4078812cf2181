/*
 * Describes the ray-traced node to Houdini through six constant input rows and one float output
 * named "out". The base class does the rest from the rows. The two modes are integer inputs,
 * matching the ordinal parameters of the same names.
 */
#include "VOP_ORRayTraced.h"

#include "VopTypes.h"

using orvhou::InputRow;
namespace type = orvhou::vop_type;

namespace {

// Every input has the parameter of its name and is labelled by it.
constexpr InputRow Rows[] = {
    {"mode", "mode", type::Integer, true},
    {"output_mode", "output_mode", type::Integer, true},
    {"radius", "radius", type::Float, true},
    {"fall_off", "fall_off", type::Float, true},
    {"positive", "positive", type::Color, true},
    {"negative", "negative", type::Color, true},
};

} // namespace

VOP_ORRayTraced::VOP_ORRayTraced(OP_Network *parent, const char *name, OP_Operator *op)
    : VOP_ORNode(parent, name, op) {}

VOP_ORRayTraced::~VOP_ORRayTraced() = default;

const char *VOP_ORRayTraced::outputLabel(unsigned) const { return "out"; }

void VOP_ORRayTraced::getOutputNameSubclass(UT_String &out, int) const { out.harden("out"); }

// The output stays a float even though "positive" and "negative" are colours.
void VOP_ORRayTraced::getOutputTypeInfoSubclass(VOP_TypeInfo &info, int) { setType(info, type::Float); }

// The table is constant and static, so all nodes of this class share it.
std::span<const InputRow> VOP_ORRayTraced::inputRows() const { return Rows; }
