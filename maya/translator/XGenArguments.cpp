// Procedural arguments of a classic XGen description's patch.

#include "translator/XGenArguments.h"

#include "utility/Utility.h"

#include "maya/MGlobal.h"

#include "Internal/Logger.h"
#include "Internal/Utility/StringUtils.h"

#include <cstdio>
#include <mutex>
#include <sstream>
#include <unordered_map>

namespace orvane::orvane_maya {
namespace {

// The text after the last ":" (namespaces dropped).
std::string LastPiece(const std::string &name) {
    // Given "shot:hair:fur" this returns "fur"; a name without a colon comes back whole.
    std::vector<std::string> pieces;
    utility::StringSplit(name, ":", pieces);
    return pieces.back();
}

// snprintf is held to the size of the buffer, so a longer number is cut at 63 characters instead
// of overrunning it.
std::string Fixed(const char *format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

bool HoldsWhiteSpace(const std::string &text) {
    return text.find_first_of(" \t\r\n\f\v") != std::string::npos;
}

} // namespace

std::string ConstructXGenProceduralCommand(double frame, double framesPerSecond, const std::string &scenePrefix,
                                           const std::string &palette, const std::string &description,
                                           const std::string &patch, bool motion, const std::vector<float> &lookupTimes,
                                           const std::vector<float> &placementTimes, const std::string &xgenFile,
                                           const std::string &geometryFile) {
    std::string file = xgenFile, geometry = geometryFile;
    if (file.empty()) {
        // The two default names encode a namespace differently: with prefix "shot" and palette
        // "a:hair" this one becomes "shot__a__hair.xgen", while the geometry below becomes
        // "shot__a__ns__hair.abc".
        std::string name = palette;
        utility::StringReplaceAll(name, ":", "__");
        file = scenePrefix + "__" + name + ".xgen";
    }
    if (geometry.empty()) {
        std::string name = palette;
        utility::StringReplaceAll(name, ":", "__ns__");
        geometry = scenePrefix + "__" + name + ".abc";
    }
    // Checked after the defaults are filled in, so white space that came from scenePrefix or the
    // palette name is caught too.
    for (const std::string *path : {&file, &geometry})
        if (HoldsWhiteSpace(*path)) {
            logger::warning("XGen patch {} of {} is skipped: its path \"{}\" holds white space", patch, description,
                            *path);
            return "";
        }

    // The stream prints six significant digits, so 2.54f appears as "2.54" and not as its longer
    // binary value.
    std::ostringstream factor;
    factor << getUnitConversionFactor();
    const std::string f = factor.str();

    // Appended piece by piece: g++ 12 misreads a chain of + that starts at
    // a literal as overlapping copies.
    std::string a = "-debug 1 -warning 1 -stats 1";
    // The extra "1" lands directly behind the two decimals and becomes a third one: frame 12 is
    // sent as 12.001 and frame 12.5 as 12.501.
    a.append(" -frame ").append(Fixed("%.2f", frame)).append("1");
    a.append(" -file ").append(file);
    a.append(" -palette ").append(LastPiece(palette));
    a.append(" -geom ").append(geometry);
    a.append(" -patch ").append(LastPiece(patch));
    a.append(" -description ").append(LastPiece(description));
    a.append(" -fps ").append(Fixed("%f", framesPerSecond));
    // Sixteen matrix entries: the unit factor on the first three diagonal places, 1 on the last
    // and zero elsewhere, so the matrix scales without moving.
    a.append(" -world ").append(f).append(";0;0;0;0;").append(f).append(";0;0;0;0;").append(f).append(";0;0;0;0;1");
    // Lookup and placement times must pair up; when the lists differ in length or are empty, the
    // patch is built without motion arguments and without a warning.
    if (motion && !lookupTimes.empty() && lookupTimes.size() == placementTimes.size()) {
        a.append(" -interpolation linear");
        a.append(" -motionSamplesLookup");
        for (float t : lookupTimes) a.append(" ").append(Fixed("%f", t));
        a.append(" -motionSamplesPlacement");
        for (float t : placementTimes) a.append(" ").append(Fixed("%f", t));
    }
    return a;
}

// Compares from the end backwards: description "hair" and name "head_hair" share four characters,
// leaving "head_". Equal strings leave an empty result, and with no common ending the name is
// returned unchanged.
std::string ExtractPatch(const std::string &description, const std::string &name) {
    size_t common = 0;
    while (common < description.size() && common < name.size() &&
           description[description.size() - 1 - common] == name[name.size() - 1 - common])
        ++common;
    return name.substr(0, name.size() - common);
}

float getUnitConversionFactor() {
    static std::unordered_map<std::string, float> table;
    static std::once_flag filled;
    // Filled once even when several threads arrive together; afterwards the table is only read, so
    // lookups need no lock.
    std::call_once(filled, [] {
        table = {{"in", 2.54f}, {"ft", 30.48f}, {"yd", 91.44f}, {"mi", 160934.4f},
                 {"mm", 0.1f},  {"km", 100000.0f}, {"m", 100.0f}, {"dm", 10.0f}};
    });
    // Asked anew on each call, so a changed unit setting takes effect. "cm" is not in the table
    // and gets its factor of 1 from the fallback, as does an empty answer.
    MString unit;
    MGlobal::executeCommand("currentUnit -q -linear", unit, false, false);
    auto it = table.find(unit.asChar());
    return it == table.end() ? 1.0f : it->second;
}

} // namespace orvane::orvane_maya
