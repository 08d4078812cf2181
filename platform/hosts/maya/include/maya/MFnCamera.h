#pragma once
// SDK header: maya/MFnCamera.h
// A camera shape's lens and film, read from its attributes: "focalLength"
// (mm), "horizontalFilmAperture" / "verticalFilmAperture" (inches),
// "nearClipPlane", "farClipPlane", "fStop", "focusDistance", "depthOfField",
// "filmFit", "orthographic".
#include "maya/MDagPath.h"
#include "maya/MFnDagNode.h"

class MAYA_HOST_API MFnCamera : public MFnDagNode {
public:
    enum FilmFit { kFillFilmFit = 0, kHorizontalFilmFit = 1, kVerticalFilmFit = 2, kOverscanFilmFit = 3,
                   kInvalid = 4 };
    MFnCamera() = default;
    // Fails (status) unless the node is a camera.
    MFnCamera(const MDagPath &path, MStatus *status = nullptr);
    MFnCamera(const MObject &node, MStatus *status = nullptr);
    double focalLength(MStatus *status = nullptr) const;
    double horizontalFilmAperture(MStatus *status = nullptr) const;
    double verticalFilmAperture(MStatus *status = nullptr) const;
    double nearClippingPlane(MStatus *status = nullptr) const;
    double farClippingPlane(MStatus *status = nullptr) const;
    double fStop(MStatus *status = nullptr) const;
    double focusDistance(MStatus *status = nullptr) const;
    bool isDepthOfField(MStatus *status = nullptr) const;
    FilmFit filmFit(MStatus *status = nullptr) const;
    bool isOrtho(MStatus *status = nullptr) const;
    // In radians, from the film aperture and the focal length.
    double horizontalFieldOfView(MStatus *status = nullptr) const;
    double verticalFieldOfView(MStatus *status = nullptr) const;
    // Horizontal over vertical film aperture.
    double aspectRatio(MStatus *status = nullptr) const;

private:
    double Number(const char *attribute, double fallback) const;
};
