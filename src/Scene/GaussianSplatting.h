#pragma once
// One set of Gaussian splats on the host: the splat records in kernel layout, a
// transform and a light intensity (a set with intensity above 0 gets a splat
// light of its own). Loaded from a PLY file of the usual splat layout or, for
// the name "test_gs", built as a fixed synthetic set.

#include "Scene/Geometry.h"
#include "Scene/SplatGaussian.h"
#include "Scene/TransformMatrix.h"

#include <string>
#include <vector>

namespace orvane {

class GaussianSplatting : public Geometry {
public:
    explicit GaussianSplatting(const std::string &id);

    // A new set that the caller owns, with the path as its id. Reads the vertex
    // properties x, y, z, scale_0..2 (natural logs of the extents), rot_0..3
    // (w, x, y, z of the rotation), f_dc_0..2 and opacity (a logit), all 32-bit
    // floats. The DC coefficients become the colour 0.5 + 0.2820948 f_dc
    // (the zeroth spherical harmonic about mid-grey), floored at 0; the
    // opacity becomes its logistic (nn::sigmoid). Throws std::runtime_error
    // "Could not open file <path>" when the file cannot be opened, and the PLY
    // reader's error for a malformed file or missing or mistyped properties.
    // "test_gs" builds the synthetic set, whose colours are stored as they are.
    static GaussianSplatting *Load(const std::string &path);

    std::vector<SplatGaussian> splats;
    TransformMatrix transform;
    float intensity = 1.0f;
};

} // namespace orvane
