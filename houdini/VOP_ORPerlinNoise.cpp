#include "VOP_ORPerlinNoise.h"

#include "VopTypes.h"

using orvhou::InputRow;
namespace type = orvhou::vop_type;

namespace {

// Every input has the parameter of its name and is labelled by it.
constexpr InputRow Rows[] = {
    {"in", "in", type::Vector, true},
    {"amplitude", "amplitude", type::Float, true},
    {"distortion", "distortion", type::Float, true},
    {"lacunarity", "lacunarity", type::Float, true},
    {"octaves", "octaves", type::Integer, true},
    {"tiling", "tiling", type::Vector, true},
    {"output_channel", "output_channel", type::Integer, true},
};

} // namespace

VOP_ORPerlinNoise::VOP_ORPerlinNoise(OP_Network *parent, const char *name, OP_Operator *op)
    : VOP_ORNode(parent, name, op) {}

VOP_ORPerlinNoise::~VOP_ORPerlinNoise() = default;

const char *VOP_ORPerlinNoise::outputLabel(unsigned) const { return "out"; }

void VOP_ORPerlinNoise::getOutputNameSubclass(UT_String &out, int) const { out.harden("out"); }

// One to four channels; any other value leaves the type Houdini passed.
void VOP_ORPerlinNoise::getOutputTypeInfoSubclass(VOP_TypeInfo &info, int) {
    switch (evalInt("output_channel", 0, 0.0)) {
    case 1: setType(info, type::Float); break;
    case 2: setType(info, type::TwoChannels); break;
    case 3: setType(info, type::Vector); break;
    case 4: setType(info, type::FourChannels); break;
    default: break;
    }
}

std::span<const InputRow> VOP_ORPerlinNoise::inputRows() const { return Rows; }
