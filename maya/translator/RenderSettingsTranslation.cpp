// The render-globals node into the core's settings.

#include "translator/SceneDelegate.h"

#include "nodes/StaticTables.h"
#include "plugin/PluginState.h"
#include "utility/Utility.h"

#include "RenderCore/RenderCore.h"

#include "maya/MAnimControl.h"
#include "maya/MColorManagementUtilities.h"
#include "maya/MFnStringArrayData.h"
#include "maya/MGlobal.h"

#include <cmath>

namespace orvane::orvane_maya {

namespace {
// Every read of the render-globals node in this file goes through here. The plug is null when it
// could not be found, so callers test isNull() before reading a value.
MPlug Global(const char *attribute) { return utility::getAttribute(GLOBAL_NODE, attribute); }
// A missing attribute reads as 0, so a setting assigned straight from this helper, IntOr0 or
// BoolOrFalse loses whatever value it had before. The settings below that test the plug themselves
// keep theirs instead.
float FloatOr0(const char *attribute) {
    MPlug p = Global(attribute);
    return p.isNull() ? 0.0f : p.asFloat();
}
int IntOr0(const char *attribute) {
    MPlug p = Global(attribute);
    return p.isNull() ? 0 : p.asInt();
}
// The null test comes first so that && skips asBool() on a null plug.
bool BoolOrFalse(const char *attribute) {
    MPlug p = Global(attribute);
    return !p.isNull() && p.asBool();
}
} // namespace

// Overwrites `settings` in place and returns the rest through the references. Since aovNames is
// only touched when the "AOVs" attribute exists, a caller's list survives its absence. It reads
// Maya directly, so it belongs on Maya's main thread; ParseOnMayaIdle calls it there.
void SceneDelegate::ReadRenderSettings(bool jit, RenderSettings &settings, bool &textureCompression,
                                       std::vector<std::string> &aovNames) {
    settings.setBool("jit", jit);
    if (MPlug aovs = Global("AOVs"); !aovs.isNull()) {
        MObject data;
        aovs.getValue(data);
        MStringArray names;
        MFnStringArrayData(data).copyTo(names);
        aovNames.resize(names.length());
        for (unsigned i = 0; i < names.length(); ++i) {
            // A name with an entry in aovDisplayNames is swapped for the mapped one and any other
            // passes through unchanged. ParseOnMayaIdle later looks for "motion_vector" among
            // these results.
            auto it = aovDisplayNames.find(names[i].asChar());
            aovNames[i] = it == aovDisplayNames.end() ? names[i].asChar() : it->second;
        }
    }
    textureCompression = BoolOrFalse("compression");
    settings.filterType = static_cast<FILM_FILTER_TYPE>(IntOr0("filterType"));
    settings.glossyFilter = FloatOr0("glossyFilter");
    settings.filterSizeFloat = FloatOr0("filterSizeFloat");
    // The fraction is dropped toward zero: 12.7 gives 12 and -12.7 gives -12.
    settings.photonRange = static_cast<int32_t>(std::trunc(FloatOr0("photonRange")));
    settings.aoDistance = FloatOr0("aoDistance");
    settings.postProcess.bloom = BoolOrFalse("bloom");
    settings.postProcess.bloomIntensity = FloatOr0("bloomIntensity");
    settings.postProcess.bloomScale = FloatOr0("bloomScale");
    settings.postProcess.bloomThreshold = FloatOr0("bloomThreshold");
    settings.useACEScg = isAcescgRenderingSpace();
    settings.depth = IntOr0("depth");
    // Only the value 1 selects 16; every other value, and a missing attribute (read as 0), gives
    // 32.
    settings.dataFormat = IntOr0("dataFormat") == 1 ? 16 : 32;
    // The log level goes to RenderCore itself and is not part of `settings`.
    RenderCore::SetLogLevel(IntOr0("loggerOption") == 1 ? 4u : 0u);
    if (MPlug p = Global("denoiser"); !p.isNull()) settings.postProcess.denoise = p.asBool();
    settings.indirectClamp = FloatOr0("indirectClamp");
    settings.directClamp = FloatOr0("directClamp");
    if (MPlug p = Global("shadowBias"); !p.isNull()) settings.shadowBias = p.asFloat();
    if (MPlug p = Global("photonUseGuide"); !p.isNull()) settings.photonUseGuide = p.asBool();
    if (MPlug p = Global("resourceOptimization"); !p.isNull())
        settings.resourceOptimization = static_cast<uint32_t>(p.asInt());
    if (MPlug p = Global("adaptiveSampling"); !p.isNull()) settings.setBool("adaptiveSampling", p.asBool());
    if (MPlug p = Global("minimumSample"); !p.isNull()) settings.setInt("minimumSample", p.asInt());
    if (MPlug p = Global("errorThreshold"); !p.isNull()) settings.setFloat("errorThreshold", p.asFloat());
    if (MPlug p = Global("motionBlur"); !p.isNull()) settings.setBool("motionBlur", p.asBool());
    if (MPlug p = Global("originateCamera"); !p.isNull()) settings.setBool("originateCamera", p.asBool());

    // The shutter as fractions of the whole frames that enclose it. Equal
    // whole-frame bounds (both missing, or both 0) leave no span: it is
    // taken as one frame, so the keys stay finite.
    const float s = FloatOr0("shutterStart");
    // With s = -0.25 and e = 0.25, floor gives b = -1 and ceil gives 1, so span is 2. The
    // fractions are then (-0.25 + 1) / 2 = 0.375 and (0.25 + 1) / 2 = 0.625.
    const float e = FloatOr0("shutterEnd");
    const int b = static_cast<int>(std::floor(s));
    int span = static_cast<int>(std::ceil(e)) - b;
    if (span == 0) span = 1;
    settings.setFloat("shutterStart", (s - static_cast<float>(b)) / static_cast<float>(span));
    settings.setFloat("shutterEnd", (e - static_cast<float>(b)) / static_cast<float>(span));

    // Seconds, not frames: frame 48 at 24 frames per second gives 2.0.
    settings.setFloat("time", static_cast<float>(MAnimControl::currentTime().as(MTime::kSeconds)));
    if (MPlug p = Global("curveRepresentation"); !p.isNull()) settings.setBool("linearCurve", p.asInt() == 1);
}

bool isAcescgRenderingSpace() {
    MString space;
    MGlobal::executeCommand("colorManagementPrefs -q -renderingSpaceName", space, false, false);
    // The search below is case-sensitive, so the name is lowered first.
    space.toLowerCase();
    // indexW gives -1 when the text is not found, and 0 is a valid match at the start of the name.
    return space.indexW("acescg") >= 0 && MColorManagementUtilities::isColorManagementEnabled();
}

} // namespace orvane::orvane_maya
