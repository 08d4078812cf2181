// A camera's fields of view and aspect ratio, from its film and lens.

#include "State.h"

#include "maya/MFnCamera.h"

#include <cmath>

double MFnCamera::horizontalFieldOfView(MStatus *) const {
    // Apertures are in inches, the focal length in millimetres.
    return 2.0 * std::atan(0.5 * horizontalFilmAperture() * 25.4 / focalLength());
}
double MFnCamera::verticalFieldOfView(MStatus *) const {
    return 2.0 * std::atan(0.5 * verticalFilmAperture() * 25.4 / focalLength());
}
double MFnCamera::aspectRatio(MStatus *) const { return horizontalFilmAperture() / verticalFilmAperture(); }
