/*
 * Turns setting names and text values into writes on a RenderSettings. One table, built on first
 * use, holds for each name its kind, help line, accepted range or choices, and the function that
 * stores the value. SetRenderSetting finds the entry, has Parse turn the text into a typed value
 * or throw, and only then calls the setter. ApplyRenderSettingsFile does the same for a whole file
 * but holds back the stores until its last line has parsed. The help list and the spelling hint
 * are drawn from the same table, so a new setting needs one new entry there.
 */
#include "Internal/RenderSettingNames.h"

#include "Internal/SettingsFile.h"
#include "Internal/Utility/NearestNames.h"
#include "Internal/Utility/StringUtils.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>

namespace orvane {

namespace {

using Kind = RenderSettingKind;

// A parsed value; only the member of the setting's kind is meaningful.
struct Value {
    bool b = false;
    // Wider than the fields it ends up in, so that a number too large for an int, or an unsigned
    // 32-bit value, can be held against the entry's range before it is narrowed.
    long long i = 0;
    float f = 0.0f;
    std::string s;
};

// One row of the table. Parse reads the kind, range and choices; RenderSettingNames hands out only
// the `name` part.
struct Entry {
    RenderSettingName name;
    long long low = LLONG_MIN; // whole numbers, and numbers given one: the accepted range
    long long high = LLONG_MAX;
    std::vector<std::string> choices; // text: the accepted values (any when empty)
    // Stores without checking anything, so it must be given a Value that Parse returned for this
    // same entry.
    std::function<void(RenderSettings &, const Value &)> set;
};

// Makes the setter of a typed field; the field's type picks the member of Value that is read. The
// kind in the table must therefore agree with the field: a bool field listed as Int would be
// parsed into `i` while the setter reads `b`, which stays false. Integers and enums share the last
// branch, whose cast narrows silently, so the entry's range must fit the field.
template <typename Field>
std::function<void(RenderSettings &, const Value &)> Typed(Field RenderSettings::*field) {
    return [field](RenderSettings &s, const Value &v) {
        if constexpr (std::is_same_v<Field, bool>) s.*field = v.b;
        else if constexpr (std::is_same_v<Field, float>) s.*field = v.f;
        else s.*field = static_cast<Field>(v.i);
    };
}

// The same for fields of the nested post-process configuration. Anything that is not a bool takes
// the float member, so an integer field would need a branch of its own.
template <typename Field>
std::function<void(RenderSettings &, const Value &)> PostProcess(Field PostProcessConfig::*field) {
    return [field](RenderSettings &s, const Value &v) {
        if constexpr (std::is_same_v<Field, bool>) s.postProcess.*field = v.b;
        else s.postProcess.*field = v.f;
    };
}

// Makes the setter of a setting kept in the key/value part. The kind is given here and again to
// `add`, and the two must match, since Parse fills only the member of the entry's kind. The lambda
// keeps the bare pointer, so `key` must outlive the table, as the string literals passed below do.
std::function<void(RenderSettings &, const Value &)> Key(const char *key, Kind kind) {
    return [key, kind](RenderSettings &s, const Value &v) {
        switch (kind) {
        case Kind::Bool: s.setBool(key, v.b); break;
        case Kind::Int: s.setInt(key, static_cast<int>(v.i)); break;
        case Kind::Float: s.setFloat(key, v.f); break;
        case Kind::String: s.setString(key, v.s); break;
        }
    };
}

// The table is built once, by the first caller, and is never changed afterwards. That is why
// callers may keep pointers to its entries, as ApplyRenderSettingsFile does while it collects
// values.
const std::vector<Entry> &Table() {
    static const std::vector<Entry> table = [] {
        std::vector<Entry> t;
        const auto add = [&t](const char *name, Kind kind, const char *meaning,
                              std::function<void(RenderSettings &, const Value &)> set, long long low = LLONG_MIN,
                              long long high = LLONG_MAX) {
            // A whole number without a stated range gets that of an int, because setters cast to
            // that width; both assignments belong to the `if`. A Float keeps the extreme limits,
            // which Parse takes to mean no range.
            if (kind == Kind::Int && low == LLONG_MIN) low = INT_MIN, high = INT_MAX;
            t.push_back(Entry{{name, kind, meaning, ""}, low, high, {}, std::move(set)});
        };
        // A text setting of a few accepted values, written "a|b|c".
        const auto choose = [&t](const char *name, const char *meaning, const char *choices) {
            std::vector<std::string> list;
            utility::StringSplit(choices, "|", list);
            // The zero range has no effect, as Parse checks a text setting against its choices
            // alone. The list is kept twice: split for the comparison, and as written for the help
            // text.
            t.push_back(Entry{{name, Kind::String, meaning, choices}, 0, 0, std::move(list), Key(name, Kind::String)});
        };
        // Typed fields, by their field names.
        add("depth", Kind::Int, "bounces of a path", Typed(&RenderSettings::depth), 0, INT_MAX);
        // The range ends at the highest enumerator, so the cast to the enum cannot yield an
        // unnamed value; a new strategy needs the upper limit raised along with the help line.
        add("lightSamplerType", Kind::Int,
            "light selection: 0 by the scene, 1 uniform, 2 adaptive, 3 BVH, 4 BVH-RIS (integrator 4 takes its own "
            "whatever this says)",
            Typed(&RenderSettings::lightSamplerType), 0, 4);
        add("filterType", Kind::Int, "pixel filter: 0 box, 1 Gaussian, 2 Mitchell-Netravali",
            Typed(&RenderSettings::filterType), 0, 2);
        static_assert(kMaxFilterSize == 1000.0f, "the help line of filterSizeFloat states its range");
        // The range is stored in whole numbers, so the limit passes through a cast that would drop
        // a fraction; 1000.0f becomes exactly 1000.
        add("filterSizeFloat", Kind::Float,
            "pixel filter width in pixels, 0 to 1000 (0: every sample at its pixel's centre, for every filter)",
            Typed(&RenderSettings::filterSizeFloat), 0, static_cast<long long>(kMaxFilterSize));
        add("directClamp", Kind::Float, "largest direct contribution of a sample (0: no clamp)",
            Typed(&RenderSettings::directClamp));
        add("indirectClamp", Kind::Float, "largest indirect contribution of a sample (0: no clamp)",
            Typed(&RenderSettings::indirectClamp));
        add("glossyFilter", Kind::Float, "strength of path regularization", Typed(&RenderSettings::glossyFilter));
        add("shadowBias", Kind::Float, "offset of shadow rays leaving back faces", Typed(&RenderSettings::shadowBias));
        add("aoDistance", Kind::Float, "reach of the \"ao\" AOV", Typed(&RenderSettings::aoDistance));
        add("usePCG32Sampler", Kind::Bool, "paths draw from PCG32 instead of PMJ02",
            Typed(&RenderSettings::usePCG32Sampler));
        add("useACEScg", Kind::Bool,
            "textures are converted into ACEScg (colours given as numbers are used as they stand)",
            Typed(&RenderSettings::useACEScg));
        add("fog", Kind::Bool, "the scene is filled with fog: a uniform medium that scatters light and absorbs none",
            Typed(&RenderSettings::fog));
        add("fogDensity", Kind::Float, "extinction of the fog per scene unit (0 or less: clear)",
            Typed(&RenderSettings::fogDensity));
        add("fogPhase", Kind::Float, "anisotropy of the fog's scattering: -1 backward, 0 isotropic, 1 forward",
            Typed(&RenderSettings::fogPhase));
        // The field is unsigned and 32 bits wide, so its upper limit lies above INT_MAX and the
        // range has to be spelled out.
        add("resourceOptimization", Kind::Int, "level-of-detail choice for meshes and textures",
            Typed(&RenderSettings::resourceOptimization), 0, UINT_MAX);
        add("photonRange", Kind::Int, "photon-mapping gather range", Typed(&RenderSettings::photonRange), 0, INT_MAX);
        add("photonUseGuide", Kind::Bool,
            "the H2D photon mapper guides emission by what earlier passes used (false: lights' own densities)",
            Typed(&RenderSettings::photonUseGuide));
        add("dataFormat", Kind::Int, "bits per channel of exported data", Typed(&RenderSettings::dataFormat));
        add("denoise", Kind::Bool, "the beauty is denoised when taken out", PostProcess(&PostProcessConfig::denoise));
        add("upscale", Kind::Bool, "with denoise: the output doubles in each direction",
            PostProcess(&PostProcessConfig::upscale));
        add("bloom", Kind::Bool, "bloom on the beauty", PostProcess(&PostProcessConfig::bloom));
        add("bloomScale", Kind::Float, "bloom size", PostProcess(&PostProcessConfig::bloomScale));
        add("bloomIntensity", Kind::Float, "bloom strength", PostProcess(&PostProcessConfig::bloomIntensity));
        add("bloomThreshold", Kind::Float, "brightness where bloom starts", PostProcess(&PostProcessConfig::bloomThreshold));
        add("lut", Kind::Bool, "the look-up table named by \"LUT\" in renderer.ini grades the output",
            PostProcess(&PostProcessConfig::lut));
        // Keys of the key/value part.
        add("adaptiveSampling", Kind::Bool, "converged pixels stop taking samples", Key("adaptiveSampling", Kind::Bool));
        add("minimumSample", Kind::Int, "samples before a pixel may converge", Key("minimumSample", Kind::Int), 0,
            INT_MAX);
        add("errorThreshold", Kind::Float, "error below which a pixel has converged",
            Key("errorThreshold", Kind::Float));
        add("motionBlur", Kind::Bool, "rays carry a time; geometry moves", Key("motionBlur", Kind::Bool));
        add("ArnoldStyle", Kind::Bool, "lobe-limited path weights", Key("ArnoldStyle", Kind::Bool));
        choose("CameraType", "camera model", "ThinLens|Progressive|AreaRestir|Physical");
        add("targetRatio", Kind::Float,
            "width / height of the whole image a host renders in tiles (0: the render's own); the thin-lens "
            "camera models frame their view to it, squeezed into the image",
            Key("targetRatio", Kind::Float));
        choose("SurfaceEvaluator", "surface evaluator (guiding of BSDF sampling)",
               "Uniform|Guiding|Focal|G3D|NASGGuided");
        choose("SubsurfaceWalker", "subsurface walker", "Uniform|Guided");
        choose("TracerType", "ray tracer", "Linear|VectorField");
        choose("PhotonMapper", "photon mapper of integrator 3 (see \"photon mappers\" above)",
               "H2D|Guided|GuidedMCMC|MCMC|OBB|VMF");
        // 1 << 20 is the 1048576 of the help line; the two have to be changed together.
        add("photonsPerPass", Kind::Int,
            "photon paths an emission pass of integrator 3 traces (at most 1048576; the Markov-chain mappers keep "
            "their chains)",
            Key("photonsPerPass", Kind::Int), 1, 1 << 20);
        add("linearCurve", Kind::Bool, "curves are linear segments instead of B-splines", Key("linearCurve", Kind::Bool));
        add("QVM_COMP", Kind::Bool, "the standard surface's compensated diffuse", Key("QVM_COMP", Kind::Bool));
        add("jit", Kind::Bool, "constant shader parameters are written into the code", Key("jit", Kind::Bool));
        add("time", Kind::Float, "frame time", Key("time", Kind::Float));
        add("domeLightVisible", Kind::Bool, "camera rays see dome lights (false: they only light the scene)",
            Key("domeLightVisible", Kind::Bool));
        add("lightCandidates", Kind::Int,
            "candidates of the resampled light choice at a point (0: by the lights that can be chosen there; 32: "
            "32 everywhere)",
            Key("lightCandidates", Kind::Int), 0, 32);
        add("leanPaths", Kind::Bool,
            "paths skip the stages the scene does not need (false: every path takes the general kernel)",
            Key("leanPaths", Kind::Bool));
        add("DenoiserX", Kind::Bool, "the denoiser's extra guide AOVs", Key("DenoiserX", Kind::Bool));
        // -1 is the one negative value let through, as it asks for a seed from the clock; -2 is
        // refused as out of range.
        add("seed", Kind::Int, "seed of the random numbers: equal seeds render equal pictures (-1: from the clock)",
            Key("seed", Kind::Int), -1, INT_MAX);
        return t;
    }();
    return table;
}

// Builds the message only; throwing is left to the callers, so that the file reader can put the
// file and line in front.
std::string UnknownName(const std::string &name) {
    static const std::vector<std::string> known = [] {
        std::vector<std::string> names;
        for (const Entry &e : Table()) names.emplace_back(e.name.name);
        return names;
    }();
    return "unknown render setting \"" + name + "\"" + DidYouMean(NearestNames(name, known, 1));
}

// These phrases complete the sentence "render setting ... takes ..." in Parse.
const char *KindName(Kind kind) {
    switch (kind) {
    case Kind::Bool: return "true or false";
    case Kind::Int: return "a whole number";
    case Kind::Float: return "a number";
    default: return "text";
    }
}

// Turns text into the value of the entry's kind or throws RenderSettingError. It touches no
// settings, which lets callers check first and store later. Text of the wrong form goes through
// `wrong`, and a well-formed number beyond the limits through `outside`.
Value Parse(const Entry &e, const std::string &text) {
    Value v;
    const std::string range = std::to_string(e.low) + " and " + std::to_string(e.high);
    // A number of a range: the refusal of any text names the range ("nan").
    const bool rangedNumber = e.name.kind == Kind::Float && (e.low != LLONG_MIN || e.high != LLONG_MAX);
    const auto wrong = [&]() {
        return RenderSettingError("render setting \"" + std::string(e.name.name) + "\" takes " + KindName(e.name.kind) +
                                  (rangedNumber ? " between " + range : "") + ", not \"" + text + "\"");
    };
    const auto outside = [&]() {
        return RenderSettingError("render setting \"" + std::string(e.name.name) + "\" must lie between " + range +
                                  ", not " + text);
    };
    switch (e.name.kind) {
    case Kind::Bool:
        if (text == "true") v.b = true;
        else if (text == "false") v.b = false;
        else throw wrong();
        break;
    case Kind::Int: {
        // std::from_chars does not accept a leading plus sign, so it is stepped over: "+5" is read
        // from the "5".
        const char *first = text.data() + (!text.empty() && text[0] == '+' ? 1 : 0);
        const char *last = text.data() + text.size();
        const auto [ptr, ec] = std::from_chars(first, last, v.i);
        // from_chars stops at the first character it cannot use, so "12abc" leaves ptr short of
        // the end. With empty text ptr already equals last, so refusing that rests on isInteger.
        if (!isInteger(text) || ptr != last) throw wrong();
        // A number too long for long long still has all its digits consumed, so it passes the form
        // check and is caught here by its error code. For "depth", both 99999999999999999999 and
        // -1 are reported as not between 0 and 2147483647.
        if (ec == std::errc::result_out_of_range || v.i < e.low || v.i > e.high) throw outside();
        break;
    }
    case Kind::Float: {
        // Whole numbers are welcome where a float is wanted, so "3" need not be written "3.0".
        if (!isFloat(text) && !isInteger(text)) throw wrong();
        const char *first = text.data() + (!text.empty() && text[0] == '+' ? 1 : 0);
        const char *last = text.data() + text.size();
        const auto [ptr, ec] = std::from_chars(first, last, v.f);
        // Unlike for whole numbers, a value too large for a float, such as 1e50, counts as the
        // wrong kind. The finiteness test is needed because from_chars itself accepts "inf" and
        // "nan".
        if (ec != std::errc{} || ptr != last || !std::isfinite(v.f)) throw wrong();
        // Both ends belong to the range: filterSizeFloat takes 0 and 1000 but not 1000.5.
        if (rangedNumber && !(v.f >= static_cast<float>(e.low) && v.f <= static_cast<float>(e.high))) throw outside();
        break;
    }
    case Kind::String:
        // The comparison is exact, including case: "thinlens" is refused for CameraType, and the
        // message lists the accepted spellings.
        if (!e.choices.empty() && std::find(e.choices.begin(), e.choices.end(), text) == e.choices.end()) {
            std::string list;
            for (const std::string &c : e.choices) list += (list.empty() ? "" : ", ") + c;
            throw RenderSettingError("render setting \"" + std::string(e.name.name) + "\" takes one of " + list +
                                     ", not \"" + text + "\"");
        }
        v.s = text;
        break;
    }
    return v;
}

} // namespace

// Copied once from the table, in its order. The copies share the table's text pointers, which come
// from string literals and stay valid.
const std::vector<RenderSettingName> &RenderSettingNames() {
    static const std::vector<RenderSettingName> names = [] {
        std::vector<RenderSettingName> n;
        for (const Entry &e : Table()) n.push_back(e.name);
        return n;
    }();
    return names;
}

void SetRenderSetting(RenderSettings &settings, const std::string &name, const std::string &value) {
    const auto &table = Table();
    const auto it = std::find_if(table.begin(), table.end(), [&](const Entry &e) { return name == e.name.name; });
    if (it == table.end()) throw RenderSettingError(UnknownName(name));
    const Value v = Parse(*it, value); // throws before anything is stored
    it->set(settings, v);
}

// Works in two passes: the loop parses each setting into `values`, and the stores follow once the
// file has been read to its end. An error in the last line thus leaves the settings as they were.
void ApplyRenderSettingsFile(RenderSettings &settings, const std::string &path) {
    std::ifstream file(path);
    if (!file) throw RenderSettingError("cannot read the settings file \"" + path + "\"");
    // Checked in full before the first value is stored.
    std::vector<std::pair<const Entry *, Value>> values;
    std::string line;
    unsigned number = 0;
    while (std::getline(file, line)) {
        ++number;
        // A comment may start anywhere in a line, so a value cannot contain ';' or '#'. "depth = 5
        // ; bounces" is cut to "depth = 5 " and then trimmed to the key "depth" and the text "5".
        const size_t comment = line.find_first_of(";#");
        if (comment != std::string::npos) line.erase(comment);
        // Only the first '=' separates key from value; later ones stay in the value.
        const size_t eq = line.find('=');
        // Lines without '=' are passed over without an error, but they have already been counted,
        // so the reported line numbers match the file.
        if (eq == std::string::npos) continue;
        std::string key = line.substr(0, eq), text = line.substr(eq + 1);
        TrimWhitespace(key);
        TrimWhitespace(text);
        if (key.empty()) continue;
        const auto &table = Table();
        const auto it = std::find_if(table.begin(), table.end(), [&](const Entry &e) { return key == e.name.name; });
        const std::string where = path + ":" + std::to_string(number) + ": ";
        if (it == table.end()) throw RenderSettingError(where + UnknownName(key));
        try {
            values.emplace_back(&*it, Parse(*it, text));
        } catch (const RenderSettingError &e) {
            // Parse knows the setting but not where it was written, so its message is thrown again
            // with the file and line in front.
            throw RenderSettingError(where + e.what());
        }
    }
    // getline ends the loop at the end of the file and on a read error alike; without this test a
    // file read only in part would be applied.
    if (file.bad()) throw RenderSettingError("cannot read the settings file \"" + path + "\"");
    // Stores run in file order, so when a setting is given twice the later line wins.
    for (const auto &[entry, v] : values) entry->set(settings, v);
}

} // namespace orvane
