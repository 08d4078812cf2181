// Settings files: a host's settings file of key=value lines applied through
// the render setting names (all or nothing), and the same text as
// "renderer.ini" in the library folder, read by the typed reader (strict and
// tolerant), the flat reader and the components that take their choices
// from it.
#include "fuzz/FuzzTarget.h"

#include "Integrator/Internal/CameraModel/CameraModel.h"
#include "Integrator/Internal/RayTracer/VectorFieldRayTracer/VectorFieldRayTracer.h"
#include "Internal/ConfigFile.h"
#include "Internal/Configuration.h"
#include "Internal/RenderSettingNames.h"
#include "Internal/RenderSettings.h"
#include "Internal/SettingsFile.h"
#include "Internal/Utility/FileUtils.h"
#include "Scene/Files/SceneDescription.h"

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <vector>

namespace orvane::fuzz {

namespace {

// Everything a RenderSettings holds, as the remote payload writes it.
std::vector<uint8_t> Snapshot(const RenderSettings &settings) {
    std::vector<uint8_t> bytes;
    SceneDescription::SerializeRenderSettings(&settings, std::make_shared<MemoryDataStream>(bytes));
    return bytes;
}

} // namespace

bool FuzzOne(const uint8_t *data, size_t size) {
    const std::string path = WriteInputFile("settings.txt", data, size);
    RenderSettings settings;
    settings.setInt("width", 640);
    const std::vector<uint8_t> before = Snapshot(settings);
    bool accepted = true;
    try {
        ApplyRenderSettingsFile(settings, path);
    } catch (const RenderSettingError &) {
        FUZZ_CHECK(Snapshot(settings) == before);
        accepted = false;
    }

    // The same text as the library folder's "renderer.ini".
    WriteInputFile("renderer.ini", data, size);
    utility::OverrideLibraryDirectory(WorkFolder());
    Configuration tolerant;
    ParseSettingsFileTolerant(tolerant, "renderer.ini");
    Configuration strict;
    try {
        strict.parse("renderer.ini");
    } catch (const std::invalid_argument &) {
    } catch (const std::out_of_range &) {
    } catch (const nlohmann::json::exception &) {
    }
    ConfigFile ini{"renderer.ini"};
    const VectorFieldSettings field = VectorFieldSettings::FromConfig(ini);
    (void)field;
    (void)CameraModel::CameraTypeFromConfig(WorkFolder());
    utility::OverrideLibraryDirectory("");
    return accepted;
}

} // namespace orvane::fuzz
