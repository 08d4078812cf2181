#include "Integrator/Internal/CameraModel/CameraModel.h"

#include "Integrator/Internal/CameraModel/ThinLensCamera.h"
#include "Internal/ConfigFile.h"
#include "Internal/Logger.h"

namespace orvane {

std::unique_ptr<CameraModel> CameraModel::GetCameraModel(compute::Device *, compute::uint2, const DeviceResource *,
                                                         int32_t type, float targetRatio) {
    // The learning models (progressive, guided physical, area-ReSTIR) are not
    // available yet; the thin-lens camera is the one they refine.
    if (type != CAMERA_THIN_LENS) {
        if (type >= CAMERA_PROGRESSIVE_THIN_LENS && type <= CAMERA_AREA_RESTIR_THIN_LENS)
            logger::warning("camera model {} is not available; using the thin-lens camera", type);
        else
            logger::warning("unknown camera model {}; using the thin-lens camera", type);
    }
    return std::make_unique<ThinLensCamera>(targetRatio);
}

CAMERA_MODEL CameraModel::CameraTypeFromConfig(const std::string &folder) {
    std::string path = folder;
    if (!path.empty() && path.back() != '/') path += '/';
    ConfigFile config(path + "renderer.ini");
    if (!config.Valid()) return CAMERA_THIN_LENS;
    const std::string value = config["CameraType"];
    if (value == "Progressive") return CAMERA_PROGRESSIVE_THIN_LENS;
    if (value == "Physical") return CAMERA_GUIDED_PHYSICAL;
    if (value == "AreaRestir") return CAMERA_AREA_RESTIR_THIN_LENS;
    return CAMERA_THIN_LENS;
}

} // namespace orvane
