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

namespace nn {
// The logistic function, evaluated so that neither branch overflows: exp of a
// non-positive argument clamped at -50.
float sigmoid(const float &x);
} // namespace nn

class GaussianSplatting : public Geometry {
public:
    explicit GaussianSplatting(const std::string &id);

    // A new set that the caller owns, with the path as its id. Reads the vertex
    // properties x, y, z, scale_0..2 (natural logs of the extents), rot_0..3
    // (w, x, y, z of the rotation), f_dc_0..2 and opacity (a logit), all 32-bit
    // floats. Throws std::runtime_error "Could not open file <path>" when the
    // file cannot be opened, and the PLY reader's error for a malformed file or
    // missing or mistyped properties. "test_gs" builds the synthetic set.
    static GaussianSplatting *Load(const std::string &path);

    std::vector<SplatGaussian> splats;
    TransformMatrix transform;
    float intensity = 1.0f;
};

} // namespace orvane
