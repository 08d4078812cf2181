#pragma once
// The render settings a host may set by name, as text: the typed fields of
// RenderSettings by their field names ("depth", "lightSamplerType", the
// post-process flags "denoise", "bloom", ...) and the keys of the key/value
// part that the core reads ("adaptiveSampling", "motionBlur", "CameraType",
// ...). Command lines and settings files of hosts go through here, so that a
// misspelt name or a value of the wrong kind is refused with the name in the
// message instead of being stored and never read.
//
// Values are typed as settings-file lines type them: "true"/"false" for
// booleans, whole numbers for integers, numbers for floats, any text for
// strings.

#include "Internal/RenderSettings.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace orvane {

enum class RenderSettingKind { Bool, Int, Float, String };

// The widest pixel filter, in pixels, that "filterSizeFloat" takes (from 0,
// a point at each sample's pixel centre); hosts that set the field directly
// are brought into that range when the integrator reads it.
inline constexpr float kMaxFilterSize = 1000.0f;

struct RenderSettingName {
    const char *name;
    RenderSettingKind kind;
    const char *meaning; // one line for help texts
    const char *choices; // text settings: the accepted values, "a|b|c"; "" when any text is taken
};

// Every name SetRenderSetting takes, in the order of a help text.
const std::vector<RenderSettingName> &RenderSettingNames();

// The refusal of a name or value; what() names the setting and says why.
class RenderSettingError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// Sets the named setting from text. Throws RenderSettingError, leaving the
// settings unchanged, for an unknown name (naming the closest known one
// where a spelling is near), a value of the wrong kind, or a number outside
// the setting's range.
void SetRenderSetting(RenderSettings &settings, const std::string &name, const std::string &value);

// Applies a settings file of key=value lines (the format of "renderer.ini":
// comments with ';' or '#', blank lines ignored) through SetRenderSetting.
// Throws RenderSettingError naming the file, the line and the setting for
// the first bad line, or when the file cannot be read; nothing is applied
// then.
void ApplyRenderSettingsFile(RenderSettings &settings, const std::string &path);

} // namespace orvane
