/*
 * Describes the cell-noise node to Houdini through a constant table of eight inputs and one float
 * output named "out". The base class answers the input queries from the table, so this class adds
 * only the table and the output. Rows follow the order of the operator's parameter names, and a
 * row's name must equal a parameter token for wiring to disable it.
 */
#include "VOP_ORCellNoise.h"

#include "VopTypes.h"

using orvhou::InputRow;
namespace type = orvhou::vop_type;

namespace {

// Every input has the parameter of its name and is labelled by it.
constexpr InputRow Rows[] = {
    {"in", "in", type::Vector, true},
    {"pattern", "pattern", type::Integer, true},
    {"additive", "additive", type::Integer, true},
    {"amplitude", "amplitude", type::Float, true},
    {"lacunarity", "lacunarity", type::Float, true},
    {"octaves", "octaves", type::Integer, true},
    {"tiling", "tiling", type::Vector, true},
    {"output_channel", "output_channel", type::Integer, true},
};

} // namespace

VOP_ORCellNoise::VOP_ORCellNoise(OP_Network *parent, const char *name, OP_Operator *op)
    : VOP_ORNode(parent, name, op) {}

VOP_ORCellNoise::~VOP_ORCellNoise() = default;

const char *VOP_ORCellNoise::outputLabel(unsigned) const { return "out"; }

void VOP_ORCellNoise::getOutputNameSubclass(UT_String &out, int) const { out.harden("out"); }

// The type is float for any "output_channel", unlike the Perlin node, whose type follows that
// parameter.
void VOP_ORCellNoise::getOutputTypeInfoSubclass(VOP_TypeInfo &info, int) { setType(info, type::Float); }

// The span refers to static storage, so callers may keep it.
std::span<const InputRow> VOP_ORCellNoise::inputRows() const { return Rows; }
