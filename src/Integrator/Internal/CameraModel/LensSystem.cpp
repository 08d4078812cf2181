#include "Integrator/Internal/CameraModel/LensSystem.h"

namespace orvane {

std::vector<LensElementInterface> CreateLens() {
    // Equal radii of opposite sign: a symmetric biconvex singlet of glass of
    // index 1.54 in air, 5.2 table units thick on the axis.
    return {
        LensElementInterface{25.98738f, 5.21638f, 1.54f, 1.0f, 25.716f, 0.0f},
        LensElementInterface{-25.98738f, 1.21638f, 1.0f, 1.54f, 25.716f, 0.0f},
    };
}

LensTable ScaledLens() {
    // The table is written in tenths of a scene unit.
    const std::vector<LensElementInterface> lens = CreateLens();
    LensTable table{};
    for (int i = 0; i < kLensInterfaceCount; ++i) {
        table[i] = lens[i];
        table[i].curvatureRadius *= 0.1f;
        table[i].thickness *= 0.1f;
        table[i].apertureDiameter *= 0.1f;
    }
    return table;
}

} // namespace orvane
