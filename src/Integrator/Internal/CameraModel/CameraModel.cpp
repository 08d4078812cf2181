/*
 * Maps a camera choice to a camera object in two separate steps that meet only in the CAMERA_MODEL
 * value. Text is matched exactly and falls back to the thin lens silently, while the numeric
 * switch logs a warning before the same fallback. The configuration file is read again on each
 * lookup that needs it, since nothing is cached here.
 */
#include "Integrator/Internal/CameraModel/CameraModel.h"

#include "Integrator/Internal/CameraModel/AreaRestirThinLensCamera.h"
#include "Integrator/Internal/CameraModel/GuidedPhysicalCamera.h"
#include "Integrator/Internal/CameraModel/ProgressiveThinLensCamera.h"
#include "Integrator/Internal/CameraModel/ThinLensCamera.h"
#include "Internal/ConfigFile.h"
#include "Internal/Logger.h"

namespace orvane {

std::unique_ptr<CameraModel> CameraModel::GetCameraModel(compute::Device *device, compute::uint2 resolution,
                                                         const DeviceResource *resource, int32_t type,
                                                         float targetRatio, FILM_FILTER_TYPE filterType,
                                                         float filterSize, const LightSamplerSettings &lightSettings) {
    switch (type) {
    case CAMERA_THIN_LENS: return std::make_unique<ThinLensCamera>(targetRatio);
    case CAMERA_PROGRESSIVE_THIN_LENS:
        return std::make_unique<ProgressiveThinLensCamera>(device, resolution, targetRatio);
    // Takes no targetRatio, so that setting does not reach this model through the factory.
    case CAMERA_GUIDED_PHYSICAL: return std::make_unique<GuidedPhysicalCamera>(device, resolution, resource);
    case CAMERA_AREA_RESTIR_THIN_LENS:
        return std::make_unique<AreaRestirThinLensCamera>(device, resolution, resource, targetRatio, filterType,
                                                          filterSize, lightSettings);
    default: break;
    }
    logger::warning("unknown camera model {}; using the thin-lens camera", type);
    return std::make_unique<ThinLensCamera>(targetRatio);
}

CAMERA_MODEL CameraModel::CameraTypeFromConfig(const std::string &folder) {
    std::string path = folder;
    // An empty folder must stay empty: adding a slash would turn the working-folder lookup into
    // one at the root. "scenes" becomes "scenes/renderer.ini".
    if (!path.empty() && path.back() != '/') path += '/';
    ConfigFile config(path + "renderer.ini");
    if (!config.Valid()) return CAMERA_THIN_LENS;
    return CameraTypeOf(config["CameraType"]);
}

CAMERA_MODEL CameraModel::CameraTypeOf(const std::string &value) {
    if (value == "Progressive") return CAMERA_PROGRESSIVE_THIN_LENS;
    if (value == "Physical") return CAMERA_GUIDED_PHYSICAL;
    if (value == "AreaRestir") return CAMERA_AREA_RESTIR_THIN_LENS;
    return CAMERA_THIN_LENS;
}

CAMERA_MODEL CameraModel::ChosenCameraType(const std::string &setting) {
    // A set but unmatched value, such as "physical", gives the thin lens and does not fall through
    // to the file.
    return setting.empty() ? CameraTypeFromConfig("") : CameraTypeOf(setting);
}

} // namespace orvane
