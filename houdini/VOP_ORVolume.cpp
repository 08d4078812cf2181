#include "VOP_ORVolume.h"

#include "ParameterTemplates.h"
#include "VopTypes.h"

#include <array>

using orvhou::InputRow;
namespace type = orvhou::vop_type;

VOP_ORVolume::VOP_ORVolume(OP_Network *parent, const char *name, OP_Operator *op) : VOP_ORNode(parent, name, op) {}

VOP_ORVolume::~VOP_ORVolume() = default;

std::string VOP_ORVolume::outputLabel(int) const { return "volume"; }

std::string VOP_ORVolume::outputName(int) const { return "volume"; }

void VOP_ORVolume::outputTypeInfo(VOP_TypeInfo &info, int) const { info.setFromTokenString("atmosphere"); }

std::span<const InputRow> VOP_ORVolume::inputRows() const {
    // Names and labels are the Volume names; "density" (position 1) is an
    // input only.
    static const std::array<VOP_Type, 9> types = {type::Float, type::Float, type::Color, type::Float, type::Float,
                                                  type::Float, type::Float, type::Color, type::Float};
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
