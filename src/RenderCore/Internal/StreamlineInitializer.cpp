/*
 * Starts Streamline for D3D12 with a single plug-in folder and a single feature. The constructor
 * converts the folder path with Utf16, fills in the preferences and calls slInit once, recording
 * success in a flag. Utf16 is a strict decoder that replaces bad bytes instead of failing, so any
 * path gives some string to pass on.
 */
#include "RenderCore/Internal/StreamlineInitializer.h"

#include "Internal/Logger.h"

#include <streamline/sl.h>

#include <cstdint>

namespace orvane {

namespace {

// The program's application id with NVIDIA.
constexpr uint32_t kApplicationId = 0x4F52564Eu;

// Streamline's messages would reach the console; the renderer has its own log.
void IgnoreMessage(sl::LogType, const char *) {}

} // namespace

// Decodes one sequence per round: the lead byte gives the length (0 for an invalid lead) and the
// top bits, and each continuation byte adds six more. C3 A9 has length 2, starts with 3 and
// becomes 3 << 6 | 0x29 = U+00E9.
std::u16string StreamlineInitializer::Utf16(const std::string &utf8) {
    std::u16string out;
    // Enough for any input: no sequence yields more UTF-16 units than it has bytes.
    out.reserve(utf8.size());
    const auto *s = reinterpret_cast<const unsigned char *>(utf8.data());
    const size_t n = utf8.size();
    for (size_t i = 0; i < n;) {
        const unsigned char c = s[i];
        const size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        char32_t code = length == 1 ? c : length == 2 ? c & 0x1F : length == 3 ? c & 0x0F : c & 0x07;
        // A sequence cut off by the end of the text is rejected here, before the loop reads its
        // missing bytes.
        bool valid = length != 0 && i + length <= n;
        for (size_t k = 1; valid && k < length; ++k) {
            valid = (s[i + k] & 0xC0) == 0x80;
            code = code << 6 | (s[i + k] & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not text.
        valid = valid && !(length == 2 && code < 0x80) && !(length == 3 && code < 0x800) &&
                !(length == 4 && code < 0x10000) && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
        // Only one byte is skipped, so a good character after a broken lead survives: C3 41 gives
        // U+FFFD and then "A".
        if (!valid) {
            out.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        // Beyond 16 bits a surrogate pair is needed: U+1F600 leaves 0xF600, whose upper ten bits
        // give D83D and lower ten DE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(code));
        }
        i += length;
    }
    return out;
}

StreamlineInitializer::StreamlineInitializer(const std::string &workingPath) {
    const std::string pluginFolder = workingPath + "/sl";
    logger::message("{}", pluginFolder);
    const std::u16string folder = Utf16(pluginFolder);
    const char16_t *paths[] = {folder.c_str()};
    // DLSS is the one feature the renderer uses.
    static const sl::Feature features[] = {sl::kFeatureDLSS};

    // The preferences hold raw pointers into the locals above, which must stay alive until slInit
    // returns.
    sl::Preferences preferences;
    preferences.showConsole = false;
    preferences.logLevel = sl::LogLevel::eVerbose;
    preferences.pathsToPlugins = paths;
    preferences.numPathsToPlugins = 1;
    preferences.pathToLogsAndData = nullptr;
    preferences.allocateCallback = nullptr;
    preferences.releaseCallback = nullptr;
    preferences.logMessageCallback = &IgnoreMessage;
    preferences.flags = sl::kDefaultPreferenceFlags;
    preferences.featuresToLoad = features;
    preferences.numFeaturesToLoad = 1;
    preferences.applicationId = kApplicationId;
    preferences.engine = sl::EngineType::eCustom;
    preferences.engineVersion = "0.1";
    preferences.projectId = nullptr;
    preferences.renderAPI = sl::RenderAPI::eD3D12;
    if (slInit(preferences, sl::kSDKVersion) != sl::Result::eOk) {
        logger::error("error init streamline");
        return;
    }
    started = true;
    logger::message("streamline initialized.");
}

StreamlineInitializer::~StreamlineInitializer() { slShutdown(); }

} // namespace orvane
