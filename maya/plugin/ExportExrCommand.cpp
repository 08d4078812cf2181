/*
 * Gathers the buffers in `aovs` into parallel per-layer lists (pixels, names, bit depths) and a
 * paired list of metadata keys and values, then hands all of it to SaveExr in one call. The render
 * settings text is built from the live attributes of the globals node at export time, so it shows
 * their values then and not those of the render.
 */
#include "plugin/ExportExrCommand.h"

#include "plugin/PluginState.h"
#include "utility/Utility.h"

#include "RenderCore/RenderCore.h"
#include "pixkit/Exr.h"

#include "maya/MFnNumericAttribute.h"
#include "maya/MFnTypedAttribute.h"
#include "maya/MGlobal.h"

#include <cstdio>
#include <sstream>

namespace {

// The value text of one render-globals attribute, empty for the kinds that
// are not recorded (doubles, enums, other numeric and typed kinds).
std::string ValueText(const MPlug &plug) {
    // The attribute's kind is tested first because the plug has to be read with the getter that
    // matches its type.
    const MObject attribute = plug.attribute();
    if (attribute.hasFn(MFn::kNumericAttribute)) {
        switch (MFnNumericAttribute(attribute).unitType()) {
        case MFnNumericData::kBoolean: return plug.asBool() ? "true" : "false";
        case MFnNumericData::kInt: return std::to_string(plug.asInt());
        case MFnNumericData::kFloat: {
            // A stream prints a float in its short form: 0.5 becomes "0.5", where std::to_string
            // would give "0.500000".
            std::ostringstream out;
            out << plug.asFloat();
            return out.str();
        }
        default: return {};
        }
    }
    if (attribute.hasFn(MFn::kTypedAttribute) && MFnTypedAttribute(attribute).attrType() == MFnData::kString)
        return plug.asString().asChar();
    return {};
}

} // namespace

MStatus ExportExrCommand::doIt(const MArgList &args) {
    const std::string path = args.asString(0).asChar();
    // Without a finished render there is nothing to write, and front() below needs at least one
    // buffer.
    if (aovs.empty()) return MStatus::kSuccess;
    // Every buffer of one render has that render's size.
    const uint64_t width = aovs.front().width, height = aovs.front().height;

    // The core delivers row 0 at the film's lower edge; EXR rows run from
    // the top, so each layer is written upside down from its buffer.
    std::vector<std::vector<float>> flipped(aovs.size());
    std::vector<const float *> pixels;
    std::vector<std::string> names;
    std::vector<int> bits;
    std::vector<std::string> keys, values;
    MPlug format = orvane::utility::getAttribute(GLOBAL_NODE, "dataFormat");
    // A "dataFormat" of 1 selects 16-bit half floats; any other value, or a missing attribute,
    // gives 32-bit.
    const int depth = !format.isNull() && format.asInt() == 1 ? 16 : 32;
    for (size_t i = 0; i < aovs.size(); ++i) {
        const AOV_Buffer &b = aovs[i];
        std::vector<float> &out = flipped[i];
        // A buffer whose size does not match the first one keeps these zeros, so its layer is
        // written black instead of being read out of bounds. With a height of 4, row 0 of a
        // matching buffer lands in row 3.
        out.assign(width * height * 4, 0.0f);
        if (b.width == width && b.height == height && b.pixels.size() == out.size())
            for (uint64_t y = 0; y < height; ++y)
                std::copy_n(b.pixels.begin() + y * width * 4, width * 4, out.begin() + (height - 1 - y) * width * 4);
        // The pointer stays valid up to the save because `flipped` got its full length at the
        // start and `out` is not resized after this.
        pixels.push_back(out.data());
        names.push_back(b.name);
        // A cryptomatte layer holds ids as float bits: a half would destroy them.
        bits.push_back(b.cryptoName.empty() ? depth : 32);
        if (!b.cryptoName.empty()) {
            char h[16];
            // The layer's index serves as its metadata id: layer 10 gives the prefix
            // "cryptomatte/0000000a/". Eight digits and the terminator fit in the 16 bytes.
            std::snprintf(h, sizeof h, "%08x", static_cast<unsigned>(i));
            const std::string prefix = std::string("cryptomatte/") + h + "/";
            keys.push_back(prefix + "name");
            values.push_back(b.cryptoName);
            keys.push_back(prefix + "conversion");
            values.push_back("uint32_to_float32");
            keys.push_back(prefix + "hash");
            values.push_back("MurmurHash3_32");
            keys.push_back(prefix + "manifest");
            values.push_back(b.manifest);
        }
    }

    // The import has to come first, as the next call evaluates an expression on that module and
    // takes its list of names as the result.
    MGlobal::executePythonCommand("import kestra_common_tab", false, false);
    MStringArray attributes;
    if (MGlobal::executePythonCommand("kestra_common_tab.attributesNames", attributes, false, false)) {
        std::string text;
        for (unsigned i = 0; i < attributes.length(); ++i) {
            MPlug plug = orvane::utility::getAttribute(GLOBAL_NODE, attributes[i]);
            if (plug.isNull()) continue;
            const std::string value = ValueText(plug);
            // Each entry reads "name:value,", as in "sampleCount:8,", with a comma after the last
            // one too. Attributes that are missing or of a kind not recorded are left out.
            if (!value.empty()) text += std::string(attributes[i].asChar()) + ":" + value + ",";
        }
        keys.push_back("render_settings");
        values.push_back(text);
    }

    // Entry i of pixels, names and bits describes the same layer, and entry i of keys belongs to
    // entry i of values, so each push above must keep its lists equally long.
    const bool saved = orvane::image::SaveExr(path, static_cast<int>(width), static_cast<int>(height), pixels.data(),
                                              names.data(), keys.data(), values.data(),
                                              static_cast<int>(pixels.size()), static_cast<int>(keys.size()), depth,
                                              bits.data());
    if (!saved) {
        // A failed save is reported as a warning and the command still returns success, so a
        // calling script carries on.
        MGlobal::displayWarning(MString(("Could not save the EXR file '" + path + "'.").c_str()));
        return MStatus::kSuccess;
    }
    orvane::RenderCore::LogMessage("save finished.");
    return MStatus::kSuccess;
}
