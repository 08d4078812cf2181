/*
 * Describes the volume shader node to Houdini: the label, name and type of its output, and one row
 * for each input. The rows join orvhou::VolumeNames to a list of types by position, so the two
 * must keep the same order and length.
 */
#include "VOP_ORVolume.h"

#include "ParameterTemplates.h"
#include "VopTypes.h"

#include <array>

using orvhou::InputRow;
namespace type = orvhou::vop_type;

VOP_ORVolume::VOP_ORVolume(OP_Network *parent, const char *name, OP_Operator *op) : VOP_ORNode(parent, name, op) {}

VOP_ORVolume::~VOP_ORVolume() = default;

const char *VOP_ORVolume::outputLabel(unsigned) const { return "volume"; }

void VOP_ORVolume::getOutputNameSubclass(UT_String &out, int) const { out.harden("volume"); }

void VOP_ORVolume::getOutputTypeInfoSubclass(VOP_TypeInfo &info, int) { info.setFromTokenString("atmosphere"); }

std::span<const InputRow> VOP_ORVolume::inputRows() const {
    // Names and labels are the Volume names; "density" (position 1) is an
    // input only.
    static const std::array<VOP_Type, 9> types = {type::Float, type::Float, type::Color, type::Float, type::Float,
                                                  type::Float, type::Float, type::Color, type::Float};
    // Filled once, on the first call. The caller gets a span over this array, which stays valid
    // because the array is static.
    static const std::array<InputRow, 9> rows = [] {
        std::array<InputRow, 9> made{};
        for (size_t i = 0; i < made.size(); ++i) {
            const PRM_Name &name = orvhou::VolumeNames[i];
            made[i] = {name.getToken(), name.getLabel(), types[i], i != 1};
        }
        return made;
    }();
    return rows;
}
