// The delegate's render settings: each key and value becomes a change of the
// core's settings, its post-process graph or the render thread. Nothing is
// stored in the Hydra base.
#include "HdKsRenderSettings.h"

#include "HdKsRenderDelegate.h"
#include "HdKsRenderState.h"
#include "HdKsRenderThread.h"

#include "HUSD/XUSD_Tokens.h"
#include "Internal/RenderSettings.h"
#include "RenderCore/PostProcessor.h"
#include "RenderCore/RenderCore.h"
#include "Scene/Mesh.h"
#include "Scene/Scene.h"

#include <algorithm>
#include "Internal/Logger.h"
#include <charconv>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include <pxr/base/gf/vec3d.h>
#include <pxr/base/tf/stringUtils.h>
#include <pxr/base/vt/array.h>
#include <pxr/base/vt/types.h>
#include <pxr/base/gf/vec3f.h>
#include <pxr/usd/sdf/path.h>

PXR_NAMESPACE_USING_DIRECTIVE

namespace HdKsSettingReading {

// UncheckedGet does not test the type, so IsHolding has to come first in these readers. The match
// is exact: an int 1 reads as false here.
bool Bool(const VtValue &value) { return value.IsHolding<bool>() && value.UncheckedGet<bool>(); }

// Only a bool or an int64_t counts: GetWithDefault gives 0 for other types, so a 32-bit int 1
// reads as false.
bool BoolOrPositiveInt64(const VtValue &value) {
    if (value.IsHolding<bool>()) return value.UncheckedGet<bool>();
    return value.GetWithDefault<int64_t>(0) > 0;
}

int32_t Int(const VtValue &value) {
    if (value.IsHolding<int>()) return value.UncheckedGet<int>();
    // Going through uint32_t keeps the low 32 bits and the sign: 4294967297 gives 1, and -1 stays
    // -1.
    if (value.IsHolding<int64_t>()) return static_cast<int32_t>(static_cast<uint32_t>(value.UncheckedGet<int64_t>()));
    return 0;
}

float Float(const VtValue &value) {
    if (value.IsHolding<float>()) return value.UncheckedGet<float>();
    if (value.IsHolding<double>()) return static_cast<float>(value.UncheckedGet<double>());
    return 0.0f;
}

// Unlike Float, a value that is neither float nor double goes through VtValue::Get, which posts a
// coding error and returns the default, 0.
float FloatElseDouble(const VtValue &value) {
    if (value.IsHolding<float>()) return value.UncheckedGet<float>();
    return static_cast<float>(value.Get<double>());
}

// The starting -1 makes other types fail the range test. The test runs on 64 bits before
// narrowing, so 4294967298 is refused instead of wrapping to 2.
std::optional<int32_t> SubdivisionLevelOf(const VtValue &value) {
    int64_t level = -1;
    if (value.IsHolding<int>()) level = value.UncheckedGet<int>();
    else if (value.IsHolding<int64_t>()) level = value.UncheckedGet<int64_t>();
    if (level < 0 || level > 15) return std::nullopt;
    return static_cast<int32_t>(level);
}

std::optional<VtValue> DelegateSettingFromText(const std::string &key, const std::string &text) {
    if (key != kSubdivisionLevelKey) return std::nullopt;
    const auto refused = [&] {
        return std::invalid_argument("render setting \"" + key + "\" takes a whole number from 0 to 15, not \"" +
                                     text + "\"");
    };
    // from_chars must consume the whole text: "3" gives 3, while "3.5" stops at the point and is
    // refused, as are an empty text, a leading space and a plus sign. "16" parses but fails the
    // range test.
    int value = -1;
    const char *last = text.data() + text.size();
    const auto [end, error] = std::from_chars(text.data(), last, value);
    if (error != std::errc() || end != last || !SubdivisionLevelOf(VtValue(value))) throw refused();
    return VtValue(value);
}

// An exponent of 5 gives 32 samples, and 20 is clamped to 16, which gives 65536. Types other than
// the two integers end in Get, whose default of 0 gives 1 sample after a coding error.
uint32_t SampleTarget(const VtValue &value) {
    int64_t exponent = 0;
    if (value.IsHolding<int>())
        exponent = value.UncheckedGet<int>();
    else if (value.IsHolding<int64_t>())
        exponent = static_cast<int32_t>(static_cast<uint32_t>(value.UncheckedGet<int64_t>()));
    else
        exponent = value.Get<int64_t>();
    // A negative exponent would give a target of 0 (a division by zero in
    // the statistics and a run that converges at once): at least 1 sample.
    exponent = std::clamp<int64_t>(exponent, 0, 16);
    return uint32_t{1} << exponent;
}

} // namespace HdKsSettingReading

namespace {

using namespace HdKsSettingReading;

// The 42 keys, in the table's order.
const std::vector<std::string> &SettingKeys() {
    // A key's position is its meaning: index plus one is the number that StopsThread and
    // SetRenderSetting switch on. Inserting or reordering keys shifts those case labels, so a new
    // key belongs at the end.
    static const std::vector<std::string> keys{
        "orvACEScg",      "orvTexturePaths",   "integrator",        "denoiser",
        "sampleCount",    "tracingDepth",      "medium",            "mediumFreePath",
        "mediumAlbedo",   "mediumG",           "renderMode",        "batch",
        "mediumType",     "textureCompression", "frame",            "execution",
        "aoDistance",     "superSampling",     "pixelRange",        "filterRadius",
        "filterType",     "useSystemMemory",   "tMin",              "directClamp",
        "indirectClamp",  "shadowBias",        "motionBlur",        "adaptiveSampling",
        "minimumSample",  "errorThreshold",    "resourceOptimization", "usePhotonGuide",
        "photonResolution", "filterGlossy",    "curveRepresentation", "originateCamera",
        "bloom",          "bloomIntensity",    "bloomScale",        "bloomThreshold",
        "loggerOption",   "dataFormat"};
    return keys;
}

// Returns 1 for "orvACEScg", 42 for "dataFormat" and 0 for a key outside the table, which
// SetRenderSetting then compares by name.
int KeyNumber(const std::string &key) {
    static const std::unordered_map<std::string, int> numbers = [] {
        std::unordered_map<std::string, int> map;
        for (size_t i = 0; i < SettingKeys().size(); ++i) map[SettingKeys()[i]] = int(i) + 1;
        return map;
    }();
    const auto it = numbers.find(key);
    return it == numbers.end() ? 0 : it->second;
}

// Keys whose change needs the render thread stopped: they change a string,
// the configuration, the post-process graph, the texture roots or the
// integrator. The others write one aligned word.
bool StopsThread(int number) {
    switch (number) {
    case 1: case 5: case 6: case 21: return false;
    case 11: case 12: case 13: case 15: case 16: case 18: case 19: case 22: case 23: return false;
    // A number not listed above stops the thread, so a newly added key gets the cautious treatment
    // until it is listed.
    default: return true;
    }
}

// A new "subdivisionLevel", applied to the meshes that follow it; a value
// that is no whole number from 0 to 15 is refused and the level stays.
void SetSubdivisionLevel(const VtValue &value, orvane::Scene &scene, HdKsRenderState &state) {
    const std::optional<int32_t> level = SubdivisionLevelOf(value);
    if (!level) {
        orvane::logger::warning("HdOrvane: the render setting \"{}\" takes a whole number from 0 to 15, not {}; the "
                                "level stays {}",
                                kSubdivisionLevelKey, TfStringify(value), state.subdivisionLevel.load());
        return;
    }
    // The render thread is not stopped for this setting. The scene mutex keeps it from consuming
    // or rebuilding the scene while the level and the followers' meshes change together.
    HdKsSceneLock lock(state);
    state.subdivisionLevel = *level;
    auto guard = scene.BeginEditing();
    for (const std::string &id : state.subdivisionFollowers) {
        const std::shared_ptr<orvane::Mesh> mesh = scene.GetMesh(id);
        // Ids without a mesh in the scene and meshes already at the level are passed over, so
        // their geometry is not marked modified for nothing.
        if (!mesh || mesh->subdivisionLevel == *level) continue;
        mesh->subdivisionLevel = *level;
        scene.MarkGeometryModified(id, orvane::Scene::GEOM_DATA);
    }
    state.Raise(HdKsRenderState::DirtyMeshes);
}

// The medium settings share this one node, whichever arrives first: a density set before "medium"
// is kept in the node and takes part once the node becomes the graph's root.
orvane::GraphNode &FogNode(orvane::PostProcessor &graph) {
    if (const auto &node = graph.Node("_fog")) return *node;
    return *graph.CreateNode(orvane::POST_PROCESS_FOG, "_fog"); // a type that exists: never null
}

// Any type other than the two vectors gives a grey of 0.2.
orvane::compute::float3 Albedo(const VtValue &value) {
    if (value.IsHolding<GfVec3f>()) {
        const GfVec3f &v = value.UncheckedGet<GfVec3f>();
        return {v[0], v[1], v[2]};
    }
    if (value.IsHolding<GfVec3d>()) {
        const GfVec3d &v = value.UncheckedGet<GfVec3d>();
        return {float(v[0]), float(v[1]), float(v[2])};
    }
    return {0.2f, 0.2f, 0.2f};
}

} // namespace

// Keys of the table are handled by number and return; the rest are compared by name, and an
// unknown key changes nothing. Where the render thread is stopped, this method does not start it
// again: the render pass does so at its next execution.
void HdKsRenderDelegate::SetRenderSetting(const TfToken &token, const VtValue &value) {
    const std::string &key = token.GetString();
    orvane::RenderSettings &settings = renderCore->GetRenderSettingInterface();
    const int number = KeyNumber(key);
    if (number != 0) {
        // Preview mode keeps its integrator. The test comes before StopRender, so the ignored
        // setting does not interrupt a running render.
        if (number == 3 && previewMode) return;
        if (StopsThread(number)) renderThread->StopRender();
        switch (number) {
        case 1: settings.useACEScg = BoolOrPositiveInt64(value); break;
        case 2: orvane::Scene::SetTextureRoots(value.GetWithDefault<std::string>()); break;
        case 3:
            // The type is tested here because Int reads other types as 0, which would select the
            // integrator numbered 0.
            if (value.IsHolding<int>() || value.IsHolding<int64_t>())
                renderCore->SetIntegrator(orvane::INTEGRATOR_TYPE(Int(value)));
            break;
        case 4:
            // A value that is no bool leaves denoiserEnabled as it was and writes that flag to the
            // settings again.
            if (value.IsHolding<bool>()) denoiserEnabled = value.UncheckedGet<bool>();
            settings.postProcess.denoise = denoiserEnabled;
            break;
        case 5: renderThread->targetSampleCount = SampleTarget(value); break;
        case 6: settings.depth = std::max(1, Int(value)); break;
        case 7: {
            if (value.IsHolding<bool>()) {
                // The node is created before SetRoot names it. Only a bool true makes the fog the
                // root; false and other types take it out, while its values stay in the node.
                FogNode(*postProcessor);
                postProcessor->SetRoot(value.UncheckedGet<bool>() ? "_fog" : "");
            } else {
                postProcessor->SetRoot("");
            }
            HdKsSceneLock lock(state);
            state.Raise(HdKsRenderState::DirtyViewport);
            break;
        }
        case 8: FogNode(*postProcessor).SetValue("density", FloatElseDouble(value), false); break;
        case 9: FogNode(*postProcessor).SetValue("color", Albedo(value), false); break;
        case 10: FogNode(*postProcessor).SetValue("phase", FloatElseDouble(value), false); break;
        case 14: settings.setBool("compression", Bool(value)); break;
        case 17: settings.aoDistance = Float(value); break;
        case 20: settings.filterSizeFloat = Float(value); break;
        case 21: settings.filterType = orvane::FILM_FILTER_TYPE(Int(value)); break;
        case 24: settings.directClamp = Float(value); break;
        case 25: settings.indirectClamp = Float(value); break;
        case 26: settings.shadowBias = Float(value); break;
        case 27: settings.setBool("motionBlur", Bool(value)); break;
        case 28: settings.setBool("adaptiveSampling", Bool(value)); break;
        // The preparation reads it: setUInt rehashes the configuration.
        case 29: settings.setUInt("minimumSample", unsigned(std::max(1, Int(value)))); break;
        case 30: settings.setFloat("errorThreshold", Float(value)); break;
        // Negative values become 0 before the cast, which would otherwise turn -1 into 4294967295.
        case 31: settings.resourceOptimization = uint32_t(std::max(0, Int(value))); break;
        case 32: settings.photonUseGuide = BoolOrPositiveInt64(value); break;
        case 33: settings.photonRange = Int(value); break;
        case 34: settings.glossyFilter = Float(value); break;
        case 35: settings.setBool("linearCurve", std::max(0, Int(value)) == 1); break;
        case 36: settings.setBool("originateCamera", Bool(value)); break;
        case 37: settings.postProcess.bloom = Bool(value); break;
        case 38: settings.postProcess.bloomIntensity = Float(value); break;
        case 39: settings.postProcess.bloomScale = Float(value); break;
        case 40: settings.postProcess.bloomThreshold = Float(value); break;
        case 41: orvane::RenderCore::SetLogLevel(Bool(value) ? 4u : 0u); break;
        // Exactly 1 selects 16; every other value, including an unreadable one, selects 32.
        case 42: settings.dataFormat = std::max(0, Int(value)) == 1 ? 16 : 32; break;
        default: break;
        }
        return;
    }
    if (key == kSubdivisionLevelKey) {
        SetSubdivisionLevel(value, *renderCore->GetScene(), state);
    } else if (key == "rtx:pathtracing:maxBounces") {
        settings.depth = std::max(1, Int(value));
    } else if (key == "houdini:frame") {
        renderThread->StopRender();
        // Frame 48 gives a time of 2. The value is read strictly as a double, so an integer frame
        // posts a coding error and gives 0.
        settings.setFloat("time", static_cast<float>(value.Get<double>() / 24.0));
    } else if (key == "batchCommandLine") {
        renderThread->StopRender();
        const VtArray<std::string> &line = value.Get<VtArray<std::string>>();
        orvane::logger::debug("HdOrvane: a batch render of {} command-line words", line.size());
        settings.setBool("jit", true);
        double time = 0.0;
        // Each flag needs a word after it, so a trailing "-f" or "-o" is ignored. Writing the
        // bound as i + 1 also keeps an empty line from wrapping below zero. The words "-f 48 -o
        // a.exr" give time 2 and the path "a.exr"; a repeated flag's last value wins.
        for (size_t i = 0; i + 1 < line.size(); ++i) {
            if (line[i] == "-f") time = std::strtod(line[i + 1].c_str(), nullptr) / 24.0;
            else if (line[i] == "-o") renderThread->outputImagePath = line[i + 1];
        }
        // Written even without "-f", in which case the time becomes 0.
        settings.setFloat("time", static_cast<float>(time));
    } else if (key == HusdHuskTokens->allTokens[18] || key == "renderCamera") {
        // The camera the render pass will name, known before the prims sync:
        // its shutter is the one they sample their motion over.
        if (!value.IsHolding<SdfPath>()) {
            orvane::logger::error("HdOrvane: the setting {} takes a camera's path; it is left as it was",
                                  key);
            return;
        }
        const std::string camera = value.UncheckedGet<SdfPath>().GetString();
        renderThread->StopRender();
        HdKsSceneLock lock(state);
        // The same camera keeps the shutter it already has. A new one starts with a default
        // shutter until the render pass hands over the camera's own; as the name is stored here,
        // that pass does not raise DirtyCamera again for it.
        if (renderThread->renderCameraName == camera) return;
        state.shutter.SetRenderCamera(value.UncheckedGet<SdfPath>(), HdKsShutter{});
        renderThread->renderCameraName = camera;
        state.Raise(HdKsRenderState::DirtyCamera);
    } else if (key == "domeLightVisible") {
        // The core's setting of that name (orvane-usd's --set reaches it there
        // too); the next preparation builds the light tables with it.
        renderThread->StopRender();
        settings.setBool("domeLightVisible", BoolOrPositiveInt64(value));
        HdKsSceneLock lock(state);
        state.Raise(HdKsRenderState::DirtyLights);
    } else if (key == "output_image_file_path") {
        if (value.IsHolding<std::string>()) {
            renderThread->StopRender();
            settings.setString("output_image_file_path", value.UncheckedGet<std::string>());
        }
    }
}
