#include "VOP_ORAOV.h"

#include "ParameterTemplates.h"
#include "VopTypes.h"

#include <array>

using orvhou::InputRow;
namespace type = orvhou::vop_type;

VOP_ORAOV::VOP_ORAOV(OP_Network *parent, const char *name, OP_Operator *op) : VOP_ORNode(parent, name, op) {}

VOP_ORAOV::~VOP_ORAOV() = default;

const char *VOP_ORAOV::outputLabel(unsigned) const { return "out"; }

void VOP_ORAOV::getOutputNameSubclass(UT_String &out, int) const { out.harden("aovs"); }

// The output is the wrapped shader, a surface.
void VOP_ORAOV::getOutputTypeInfoSubclass(VOP_TypeInfo &info, int) {
    getInputTypeInfo(info, 0);
    info.setFromTokenString("surface");
}

std::span<const InputRow> VOP_ORAOV::inputRows() const {
    // Input 0 is the wrapped shader, without a parameter. Input i > 0 is
    // AOV-names entry i - 1: "aov" for odd i and "color" for even i, each
    // followed by (i - 1) / 2 + 1, so aov1, color1, ..., aov8, color8. The
    // rule stops with the eighth pair: there are no parameters beyond.
    static const std::array<InputRow, 17> rows = [] {
        std::array<InputRow, 17> made{};
        made[0] = {"base_shader", "base_shader", type::Shader, false};
        for (size_t i = 1; i < made.size(); ++i) {
            const PRM_Name &name = orvhou::AOVsNames[i - 1];
            made[i] = {name.getToken(), name.getLabel(), i % 2 == 1 ? type::String : type::Color, true};
        }
        return made;
    }();
    return rows;
}
